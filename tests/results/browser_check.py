#!/usr/bin/env python3
"""The report page in a real browser. Runs the program on a session with the simulation,
the variance shares and totals under dependence, writing --csv and --html, and renders the
page in headless Chromium: the screenshot is not blank and shows the exceedance chart
(pixels of the curves' colours across the plot), and the DOM holds the numbers of the CSV
(every data-value is a value of the CSV, every percentile, figure, total, swing and
correlation of the CSV is on the page by its key), the summary table first, the units
named and never "t" alone, the region name with markup in it as typed; the page prints on
no more sheets than it has sections. Without the simulation a J-shaped Pearson curve has its
note and a curve that is not has none. A session that ends in an input error leaves a CSV
and a page with every region reported before the error.

Usage: browser_check.py ENDOW GOLDEN_DIR WORK_DIR. Exit status 0 when it passes, 1 when a
check fails, 77 (skipped) when no Chromium is found (ENDOW_CHROMIUM, or on PATH)."""

import csv
import html.parser
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_render  # noqa: E402

PEARSON = (0x1F, 0x5F, 0xBF)    # the Pearson curves (results/chart.h)
SIMULATED = (0xD9, 0x48, 0x0F)  # the simulated curve of a region
NAME = "SOUTH <b>&\"x'"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)
    return condition


def session(endow, work, name, text, options):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    page, table = os.path.join(folder, "page.html"), os.path.join(folder, "results.csv")
    env = dict(os.environ, ENDOW_THREADS="")
    result = subprocess.run([endow] + options + ["--csv=" + table, "--html=" + page],
                            input=text.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env, timeout=600, check=False)
    return result.returncode, folder, page, table


def csv_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def data_values(dom):
    return re.findall(r'data-value="([^"]*)"', dom)


def key_of(row):
    """The key of a CSV row as the page's data-key writes it: region, report, entry, table,
    item, quantity and level, separated by "|"."""
    return "|".join([row[0]] + row[2:8])


def keyed_values(dom):
    return re.findall(r'data-value="([^"]*)" data-key="([^"]*)"', dom)


class _Text(html.parser.HTMLParser):
    """The text a reader sees: every character datum outside style elements."""

    def __init__(self):
        super().__init__()
        self.parts, self._style = [], 0

    def handle_starttag(self, tag, attrs):
        self._style += tag == "style"

    def handle_endtag(self, tag):
        self._style -= tag == "style"

    def handle_data(self, data):
        if not self._style:
            self.parts.append(data)


def visible_text(dom):
    parser = _Text()
    parser.feed(dom)
    return " ".join(parser.parts)


def near(pixel, colour, tolerance=48):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def screenshot_checks(chromium, page, png):
    # Tall enough to hold the summary, the totals' table and their exceedance chart.
    page_render.screenshot(chromium, page, png, height=2600)
    with open(png, "rb") as f:
        width, height, rows = page_render.decode_png(f.read())
    pixels = width * height
    inked = sum(1 for row in rows for p in row if min(p) < 200)
    check(inked > pixels // 50, "the screenshot is not blank (%d of %d pixels inked)" % (inked, pixels))
    for colour, name in ((PEARSON, "Pearson"), (SIMULATED, "simulated")):
        columns = {x for row in rows for x, p in enumerate(row) if near(p, colour)}
        count = sum(1 for row in rows for p in row if near(p, colour))
        # The curve crosses much of the plot's width: a legend swatch alone would not.
        check(count > 300 and len(columns) > 150,
              "the screenshot shows the %s curve (%d pixels over %d columns)" % (name, count, len(columns)))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    endow, golden, work = sys.argv[1:4]
    chromium = page_render.find_chromium()
    if chromium is None:
        print("no chromium found (ENDOW_CHROMIUM, or chromium on PATH): skipped")
        return page_render.SKIP
    os.makedirs(work, exist_ok=True)

    # The whole session: a second region reported and named with markup.
    with open(os.path.join(golden, "dependence.in"), encoding="utf-8") as f:
        text = f.read()
    text = text.replace("SOUTH RANGE", NAME).replace("R\nWEST", "U\nR\nWEST")
    status, folder, page, table = session(
        endow, work, "session", text,
        ["--simulate=20000", "--seed=7", "--sensitivity", "--pearson-check", "--correlation=0,0.5",
         "--correlation-pairs=" + os.path.join(golden, "dependence_pairs.csv")])
    check(status == 0, "the session ends with status 0 (%d)" % status)
    rows = csv_rows(table)
    screenshot_checks(chromium, page, os.path.join(folder, "screenshot.png"))

    dom = page_render.dump_dom(chromium, page)
    shown = data_values(dom)
    values = {row[7] for row in rows[1:]} | {row[9] for row in rows[1:]} | {row[10] for row in rows[1:]}
    check(len(shown) > 700, "the DOM holds the numbers (%d data-value attributes)" % len(shown))
    strangers = sorted({v for v in shown if v not in values})
    check(not strangers, "every data-value of the DOM is a value of the CSV: " + " ".join(strangers[:10]))
    by_key = {key_of(row): row[9] or row[10] for row in rows[1:]}
    keyed = keyed_values(dom)
    wrong = ["%s=%s" % (k, v) for v, k in keyed if by_key.get(k) != v]
    check(len(keyed) > 700 and not wrong,
          "every keyed number of the DOM is its CSV row's value (%d): %s" % (len(keyed), "; ".join(wrong[:5])))
    shown_keys = {k for _, k in keyed}
    tables = {"pearson percentiles", "simulated percentiles",
              "totals pearson percentiles", "totals simulated", "figures", "totals figures",
              "totals regions", "mean swings", "correlation matrix"}
    # The simulated density of log10 tons is drawn as a curve, not shown as numbers.
    wanted = [row for row in rows[1:] if row[4] in tables and row[6] != "j-shaped curve"
              and not row[6].startswith("density of log10 tons")]
    missing = [key_of(row) for row in wanted if key_of(row) not in shown_keys]
    check(len(wanted) > 550 and not missing,
          "every percentile, figure, total, swing and correlation of the CSV is in the DOM by "
          "its key (%d rows): %s" % (len(wanted), "; ".join(missing[:5])))
    # The summary first: the page's first table is the summary's, before any section of a
    # region or of the totals.
    summary = dom.find('<section class="summary"')
    first_table = dom.find("<table")
    check(0 <= summary < first_table < dom.find("</section>", summary) and
          first_table < dom.find('<section class="report"') and first_table < dom.find('<section class="totals"'),
          "the summary table is the first table of the page")
    # Each region's exceedance chart and the totals' are in the DOM with their curves.
    for section in re.findall(r'<section class="(?:report|totals)".*?</section>', dom, re.S):
        check(re.search(r'<svg[^>]*>.*?Chance of at least x tons.*?<polyline class="curve"', section, re.S),
              "the exceedance chart of section %s" % section[:60])
    text = visible_text(dom)
    check("tons of U3O8" in text, "the units are named")
    alone = re.findall(r"(?<![\w'’.])t(?![\w'’])", text)
    check(not alone, "no \"t\" alone as a unit (%d)" % len(alone))
    check(dom.count("<svg") >= 5, "the DOM holds the charts inline (%d)" % dom.count("<svg"))
    # The name as typed: text in the DOM (serialized escaped again), never an element.
    check('<span class="number">Region 2</span> SOUTH &lt;b&gt;&amp;"x\'</h2>' in dom,
          "the region's heading shows its name as typed")
    check("<b>" not in dom and "<script" not in dom, "no markup from the input, no script")
    for svg in sorted(os.listdir(folder)):
        if svg.endswith(".svg"):
            try:
                root = ElementTree.parse(os.path.join(folder, svg)).getroot()
                check(root.tag == "{http://www.w3.org/2000/svg}svg", svg + " is an SVG document")
            except ElementTree.ParseError as e:
                check(False, "%s is well-formed XML: %s" % (svg, e))
    check(sorted(f for f in os.listdir(folder) if f.endswith(".svg")) ==
          ["page-region-1-density.svg", "page-region-1-shares.svg", "page-region-1-swings.svg",
           "page-region-1.svg", "page-region-2-density.svg", "page-region-2-shares.svg",
           "page-region-2-swings.svg", "page-region-2.svg", "page-totals.svg"],
          "the charts' files beside the page")
    pdf = os.path.join(folder, "page.pdf")
    page_render.print_to_pdf(chromium, page, pdf)
    with open(pdf, "rb") as f:
        printed = f.read()
    pages = len(re.findall(rb"/Type\s*/Page[^s]", printed))
    sections = dom.count("<section")
    # A sheet forced for every section would take one more than the sections, the header's.
    check(printed.startswith(b"%PDF") and 0 < pages <= sections,
          "the page prints on no more sheets than its sections, none forced onto a sheet of "
          "its own (%d sheets, %d sections)" % (pages, sections))

    # Without the simulation the Pearson curve is the page's answer: a J-shaped one (the
    # region of dependence.in) is flagged beside its table, one that is not (one_region.in) is not.
    for name, shaped in (("dependence", True), ("one_region", False)):
        with open(os.path.join(golden, name + ".in"), encoding="utf-8") as f:
            status, folder, page, table = session(endow, work, "plain_" + name, f.read(), [])
        dom = page_render.dump_dom(chromium, page)
        flagged = [row for row in csv_rows(table)[1:] if row[6] == "j-shaped curve" and row[9] == "1"]
        check(status == 0 and bool(flagged) == shaped and
              ('class="note j-shaped"' in dom) == shaped and dom.count('class="note j-shaped"') == len(flagged),
              "%s: the J-shaped note %s" % (name, "shown" if shaped else "absent"))

    # An input error in the second region: the first is on the page and in the CSV.
    status, folder, page, table = session(endow, work, "input_error",
                                          "R\nONE\nA\n100 250 600\nU\nR\nTWO\nA\n1 2 x\n",
                                          ["--simulate=1000"])
    check(status == 1, "the input error ends the run with status 1 (%d)" % status)
    check(os.path.exists(table) and os.path.exists(page), "the CSV and the page are there")
    if os.path.exists(table) and os.path.exists(page):
        rows = csv_rows(table)
        dom = page_render.dump_dom(chromium, page)
        check('<span class="number">Region 1</span> ONE</h2>' in dom and "TWO" not in dom,
              "the page holds the region reported before the error and nothing after it")
        shown = dict((k, v) for v, k in keyed_values(dom))
        percentiles = [row for row in rows if row[4] in ("pearson percentiles", "simulated percentiles")
                       and row[6] != "j-shaped curve"
                       and not row[6].startswith("density of log10 tons")]
        check(len(percentiles) == 19 * 2 + 1 + 19 * 3 and
              all(shown.get(key_of(row)) == row[9] for row in percentiles),
              "its percentiles in the CSV and on the page by their keys (%d)" % len(percentiles))

    print("browser check: %s (%s)" % ("passed" if not failures else "%d failed" % len(failures), chromium))
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
