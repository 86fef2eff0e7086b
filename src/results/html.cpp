#include "results/html.h"

#include <cmath>
#include <memory>
#include <utility>

#include "results/chart.h"
#include "results/csv.h"
#include "results/markup.h"

namespace endow::results {

namespace {

constexpr std::string_view kStyle = R"(
:root { color-scheme: light; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 14px;
  line-height: 1.4; color: #212529; background: #ffffff; margin: 0 auto; max-width: 980px;
  padding: 16px 24px; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 18px; margin: 28px 0 8px; padding-bottom: 2px; border-bottom: 2px solid #343a40; }
h2 .number { color: #495057; font-weight: normal; margin-right: 6px; }
h3 { font-size: 15px; margin: 16px 0 4px; }
p.run, .note { color: #495057; font-size: 12px; margin: 2px 0 8px; }
nav ol { margin: 4px 0 8px; padding-left: 22px; }
table { border-collapse: collapse; margin: 4px 0 12px; font-size: 13px; max-width: 100%; }
caption { text-align: left; font-size: 12px; color: #495057; caption-side: bottom; padding-top: 2px; }
th, td { padding: 2px 8px; border-bottom: 1px solid #dee2e6; text-align: left; vertical-align: top; }
thead th { border-bottom: 2px solid #adb5bd; }
.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td small { color: #495057; }
dl.figures { display: grid; grid-template-columns: max-content auto; gap: 2px 16px; margin: 8px 0; }
dl.figures dt { color: #495057; }
dl.figures dd { margin: 0; font-variant-numeric: tabular-nums; }
figure { margin: 8px 0 12px; }
figure svg { display: block; width: 100%; max-width: 640px; height: auto; }
figcaption { font-size: 12px; color: #495057; }
code { font-size: 12px; }
@page { margin: 15mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; print-color-adjust: exact;
    -webkit-print-color-adjust: exact; }
  nav { display: none; }
  section.report, section.totals, section.run { break-before: page; }
  h2, h3 { break-after: avoid; }
  figure, table, dl { break-inside: avoid; }
  figure svg { max-width: 165mm; }
  table { font-size: 8pt; }
  th, td { padding: 1px 4px; }
}
)";

std::string td(double v, int digits = 5) { return number_element("td", v, digits, "n"); }
std::string span(double v, int digits = 5) { return number_element("span", v, digits); }
std::string level_cell(double level) {
  return "<td class=\"n\">" + level_element("span", level) + " %</td>";
}

// The index of the level nearest to p (the levels are 0.05 to 0.95 by 0.05 in single
// precision), or none when no level lies within a thousandth of it.
std::optional<std::size_t> level_index(const Levels& levels, double p) {
  std::optional<std::size_t> best;
  for (std::size_t j = 0; j < levels.size(); ++j) {
    if (std::fabs(levels[j] - p) < 1e-3 &&
        (!best || std::fabs(levels[j] - p) < std::fabs(levels[*best] - p))) {
      best = j;
    }
  }
  return best;
}

constexpr double kPoints[] = {0.05, 0.5, 0.95};

// "a, b and c t" for the 5, 50 and 95 % points of a table.
std::string three_points(const Levels& levels, const Levels& x) {
  std::string s;
  for (const double p : kPoints) {
    if (!s.empty()) s += " · ";
    const auto j = level_index(levels, p);
    s += level_element("span", j ? levels[*j] : p) + " %: ";
    s += j ? span(x[*j]) : std::string("–");
  }
  return s + " t";
}

std::string region_heading(const RegionId& id) {
  if (id.number == 0) return "<span class=\"number\">Before the first region</span>";
  std::string s = "<span class=\"number\">Region " + std::to_string(id.number) + "</span> ";
  s += id.name.empty() ? std::string("<i>(no name)</i>") : escaped(id.name);
  return s;
}

std::string region_text(const RegionId& id) {
  if (id.number == 0) return "before the first region";
  return "region " + std::to_string(id.number) + (id.name.empty() ? "" : " " + id.name);
}

void moments_rows(std::string& s, const Moments& a, const Moments* b) {
  const std::pair<const char*, double Moments::*> rows[] = {
      {"mean", &Moments::mean},         {"variance", &Moments::variance},
      {"third central moment", &Moments::third}, {"fourth central moment", &Moments::fourth},
      {"coefficient of variation", &Moments::cv}, {"skewness", &Moments::skewness},
      {"kurtosis", &Moments::kurtosis}};
  for (const auto& [name, member] : rows) {
    s += "<tr><th>";
    s += name;
    s += "</th>" + td(a.*member);
    if (b != nullptr) s += td(b->*member);
    s += "</tr>";
  }
}

// The Pearson check of a simulated table; `what` names the table when there are several.
std::string check_note(const std::optional<PearsonCheck>& check, const std::string& what = {}) {
  if (!check) return {};
  std::string s = "<p class=\"note\">" + (what.empty() ? "The" : escaped(what) + ": the");
  if (check->levels_off == 0) {
    return s + " Pearson table is within 10 % of the simulated one at every level.</p>";
  }
  s += " Pearson table is off the simulated one by more than 10 % at " +
       span(check->levels_off) + " levels; the worst ";
  // Where the simulated value is 0 the difference has no finite size.
  s += std::isfinite(check->worst_percent)
           ? "by " + span(check->worst_percent, 3) + " %, at the "
           : "at the ";
  s += level_element("span", check->worst_level) + " % level";
  if (!std::isfinite(check->worst_percent)) s += ", where the simulated value is 0";
  return s + ".</p>";
}

// The figure of a chart, with the name of its file beside the page.
std::string figure(const std::string& svg, const std::string& file, const std::string& caption) {
  return "<figure>" + svg + "<figcaption>" + caption + " Also in <code>" + escaped(file) +
         "</code>.</figcaption></figure>\n";
}

std::string base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string HtmlWriter::chart_file_name(std::string_view page, std::string_view chart) {
  const std::size_t slash = page.rfind('/');
  const std::size_t from = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = page.rfind('.');
  if (dot == std::string_view::npos || dot <= from) dot = page.size();  // no extension
  std::string s(page.substr(0, dot));
  s += '-';
  s += chart;
  s += ".svg";
  return s;
}

bool HtmlWriter::is_chart_file_name(std::string_view page, std::string_view name) {
  std::string prefix = chart_file_name(page, "");
  prefix.resize(prefix.size() - 4);  // without ".svg"
  prefix.erase(0, prefix.rfind('/') + 1);
  if (!name.starts_with(prefix) || !name.ends_with(".svg")) return false;
  std::string_view chart = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  // Takes a word, then a dash and digits: true when they were there.
  const auto take = [&chart](std::string_view word) {
    if (!chart.starts_with(word)) return false;
    chart.remove_prefix(word.size());
    return true;
  };
  const auto number = [&chart, &take] {
    if (!take("-")) return false;
    const std::size_t digits = chart.find_first_not_of("0123456789");
    const std::size_t n = digits == std::string_view::npos ? chart.size() : digits;
    chart.remove_prefix(n);
    return n > 0;
  };
  if (take("totals")) return chart.empty() || (number() && chart.empty());
  if (!take("region") || !number()) return false;
  if (chart.empty()) return true;
  const std::string_view rest = chart;
  if (!number()) chart = rest;  // the K of a later report, or none
  return chart.empty() || chart == "-shares";
}

std::string HtmlWriter::longest_chart_file_name(std::string_view page) {
  return chart_file_name(page, "region-50-9999-shares");
}

HtmlWriter::HtmlWriter(std::string path, const Run& run) : file_(std::move(path)), run_(run) {}

void HtmlWriter::factor(const Factor& f) {
  std::vector<Factor>& entry = entries_[label_name(f.label)];
  // A factor itself, or the first of its size classes, begins a new entry; the other
  // classes and their sum belong to it.
  if (f.size_class <= 1 && !f.class_sum) entry.clear();
  entry.push_back(f);
}

void HtmlWriter::report(const Report& r) {
  Entry e;
  e.report = r;
  for (const char* label : {"AREA", "FRACTION", "TONNAGE", "% GRADE", "PR(OCCUR)"}) {
    const auto it = entries_.find(label);
    if (it != entries_.end()) e.factors.push_back(it->second);
  }
  // The charts are named after the region, and after the report's place among the
  // region's reports from the second one on.
  int earlier = 0;
  for (const Entry& other : reports_) earlier += other.report.region.number == r.region.number;
  e.chart = "region-" + std::to_string(r.region.number);
  if (earlier > 0) e.chart += "-" + std::to_string(earlier + 1);
  if (r.shares) e.shares_chart = e.chart + "-shares";
  reports_.push_back(std::move(e));
}

void HtmlWriter::total(const Total& t) { totals_.push_back(t); }

namespace {

CumulativeChart region_chart(const Report& r) {
  CumulativeChart c;
  c.title = "Endowment, " + region_text(r.region);
  c.y_label = "unconditional cumulative probability";
  const auto curve = [&](std::string name, const char* colour, const Levels& x, bool squares) {
    Curve k;
    k.name = std::move(name);
    k.colour = colour;
    k.x.assign(x.begin(), x.end());
    k.y.assign(r.unconditional_levels.begin(), r.unconditional_levels.end());
    for (const double p : kPoints) {
      if (const auto j = level_index(r.levels, p)) k.marks.push_back({*j, r.levels[*j]});
    }
    k.square_marks = squares;
    k.label_marks = !squares;
    if (squares) k.dash = "6 3";
    return k;
  };
  c.curves.push_back(curve("Pearson curve", kPearsonColour, r.pearson, false));
  if (r.simulated) {
    c.curves.push_back(curve("simulated, " + std::to_string(r.simulated->trials) + " trials",
                             kSimulatedColour, r.simulated->x, true));
  }
  c.masses.push_back({"no endowment (1 - PO)", kMassColour, 1.0 - r.po});
  return c;
}

BarChart shares_chart(const Report& r) {
  BarChart b;
  b.title = "First-order shares of the variance, " + region_text(r.region);
  b.items = {"AREA", "FRACTION", "TONNAGE", "% GRADE", "PR(OCCUR)", "interaction"};
  const Shares& s = *r.shares;
  BarSeries u{"conditional U", kPearsonColour, std::vector<std::optional<double>>(6)};
  BarSeries e{"unconditional E", kSimulatedColour, std::vector<std::optional<double>>(6)};
  if (s.conditional) {
    for (int k = 0; k < 4; ++k) u.values[k] = (*s.conditional)[k];
    u.values[5] = (*s.conditional)[4];
  }
  if (s.unconditional) {
    for (int k = 0; k < 6; ++k) e.values[k] = (*s.unconditional)[k];
  }
  b.series = {u, e};
  return b;
}

std::string dependence_name(const Dependence& d) {
  return d.name.empty() ? std::string("fully dependent") : d.name;
}

CumulativeChart totals_chart(const Total& t) {
  CumulativeChart c;
  c.title = "Total endowment of " + std::to_string(t.regions.size()) + " regions";
  c.y_label = "cumulative probability";
  Curve p;
  p.name = "Pearson curve of the total";
  p.colour = kPearsonColour;
  p.x.assign(t.pearson.begin(), t.pearson.end());
  p.y.assign(t.levels.begin(), t.levels.end());
  for (const double q : kPoints) {
    if (const auto j = level_index(t.levels, q)) p.marks.push_back({*j, t.levels[*j]});
  }
  p.label_marks = true;
  c.curves.push_back(p);
  for (std::size_t i = 0; i < t.simulated.size(); ++i) {
    const Dependence& d = t.simulated[i];
    Curve k;
    k.name = "simulated, " + dependence_name(d);
    k.colour = dependence_colour(i);
    k.dash = i % 2 == 0 ? "6 3" : "2 3";
    k.x.assign(d.table.x.begin(), d.table.x.end());
    k.y.assign(t.levels.begin(), t.levels.end());
    for (const double q : kPoints) {
      if (const auto j = level_index(t.levels, q)) k.marks.push_back({*j, t.levels[*j]});
    }
    k.square_marks = true;
    c.curves.push_back(k);
    if (d.table.prob_zero) {
      c.masses.push_back({"chance of zero, " + dependence_name(d), k.colour, *d.table.prob_zero});
    }
  }
  return c;
}

}  // namespace

std::string HtmlWriter::page() const {
  std::string s;
  s += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       "<title>Uranium endowment report</title>\n<style>";
  s += kStyle;
  s += "</style>\n</head>\n<body>\n<header>\n<h1>Uranium endowment report</h1>\n";
  s += "<p class=\"run\">endow " + escaped(run_.version) + ", started " + escaped(run_.started) +
       (run_.trials > 0 ? ", " + std::to_string(run_.trials) + " simulated trials" : "") +
       "</p>\n</header>\n";

  // Contents.
  s += "<nav><ol>";
  for (std::size_t i = 0; i < reports_.size(); ++i) {
    s += "<li><a href=\"#report-" + std::to_string(i + 1) + "\">" +
         escaped(region_text(reports_[i].report.region)) + "</a></li>";
  }
  for (std::size_t i = 0; i < totals_.size(); ++i) {
    s += "<li><a href=\"#totals-" + std::to_string(i + 1) + "\">Totals</a></li>";
  }
  s += "<li><a href=\"#run\">The run</a></li></ol></nav>\n";
  if (reports_.empty()) s += "<p class=\"note\">No region was reported in this session.</p>\n";

  for (std::size_t i = 0; i < reports_.size(); ++i) {
    const Entry& e = reports_[i];
    const Report& r = e.report;
    s += "<section class=\"report\" id=\"report-" + std::to_string(i + 1) + "\">\n";
    s += "<h2>" + region_heading(r.region) + "</h2>\n";

    // The figures.
    s += "<dl class=\"figures\">";
    s += "<dt>mean of the unconditional endowment</dt><dd>" + span(r.unconditional.mean) +
         " t</dd>";
    s += "<dt>chance of no endowment (1 − PO)</dt><dd>" + span(1.0 - r.po) + "</dd>";
    s += "<dt>points of U, Pearson percentiles</dt><dd>" + three_points(r.levels, r.pearson) +
         "</dd>";
    if (r.simulated) {
      s += "<dt>points of U, simulated percentiles</dt><dd>" +
           three_points(r.levels, r.simulated->x) + "</dd>";
    }
    s += "</dl>\n";
    s += "<p class=\"note\">U is the endowment where the deposit occurs; its p % point lies at "
         "the unconditional cumulative probability 1 − PO + PO·p.</p>\n";

    s += figure(cumulative_svg(region_chart(r)), base_name(chart_file_name(file_.path(), e.chart)),
                "Cumulative probability of the endowment: the Pearson curve" +
                    std::string(r.simulated ? " and the simulated one" : "") +
                    ", the 5, 50 and 95 % points marked, the chance of no endowment as the "
                    "bar at zero.");

    // The factors.
    s += "<h3>Input factors</h3>\n<table><thead><tr><th>factor</th><th class=\"n\">lower "
         "level</th><th class=\"n\">x lower</th><th class=\"n\">mode</th><th class=\"n\">upper "
         "level</th><th class=\"n\">x upper</th><th class=\"n\">mean</th><th class=\"n\">CV</th>"
         "<th class=\"n\">skewness</th><th class=\"n\">kurtosis</th></tr></thead><tbody>";
    const auto factor_row = [&](const Factor& f) {
      s += "<tr><th>" + escaped(label_name(f.label)) + "</th>" + td(f.lower_level) + td(f.x_lower) +
           td(f.mode) + td(f.upper_level) + td(f.x_upper) + td(f.mean) + td(f.cv) +
           td(f.skewness) + td(f.kurtosis) + "</tr>";
    };
    for (const Factor& f : r.factors) factor_row(f);
    // The occurrence, which the summary leaves out, from its entry.
    for (const std::vector<Factor>& entry : e.factors) {
      if (!entry.empty() && label_name(entry.front().label) == "PR(OCCUR)") factor_row(entry.front());
    }
    s += "</tbody></table>\n";
    if (!e.factors.empty()) {
      s += "<table><caption>The laws fitted to the last entry of each factor: X = μ + σZ "
           "(normal), X = τ ± exp(μ + σZ) (lognormal, reflected lognormal).</caption><thead><tr>"
           "<th>entry</th><th>entered in</th><th>law</th><th class=\"n\">μ</th>"
           "<th class=\"n\">σ</th><th class=\"n\">τ</th><th>truncated to</th></tr></thead><tbody>";
      for (const std::vector<Factor>& entry : e.factors) {
        for (const Factor& f : entry) {
          const bool normal = f.law == "normal";
          const bool lognormal = f.law == "lognormal" || f.law == "reflected lognormal";
          s += "<tr><th>" + escaped(factor_name(f)) + "</th><td>" + escaped(region_text(f.region)) +
               "</td><td>" + escaped(f.law) + "</td>";
          s += normal || lognormal ? td(f.mu) + td(f.sigma) : "<td></td><td></td>";
          s += lognormal ? td(f.tau) : "<td></td>";
          s += "<td>";
          if (f.truncated) {
            s += span(f.trunc_low) + " to " + span(f.trunc_high) +
                 (f.truncation_applied ? "" : " (not applied: no probability in it)");
          }
          if (f.prob_negative) {
            s += std::string(f.truncated ? "; " : "") + "chance of a negative value " +
                 span(*f.prob_negative, 3);
          }
          s += "</td></tr>";
        }
      }
      s += "</tbody></table>\n";
    }

    // The moments.
    s += "<h3>Endowment moments</h3>\n<table><thead><tr><th></th><th class=\"n\">conditional "
         "U</th><th class=\"n\">unconditional E</th></tr></thead><tbody>";
    moments_rows(s, r.conditional, &r.unconditional);
    s += "<tr><th>probability of occurrence PO</th><td></td>" + td(r.po) + "</tr>";
    s += "</tbody></table>\n";

    // The percentiles.
    s += "<h3>Percentiles of U</h3>\n<table><thead><tr><th class=\"n\">level</th>"
         "<th class=\"n\">unconditional probability</th><th class=\"n\">Pearson, tons</th>";
    if (r.simulated) {
      s += "<th class=\"n\">simulated, tons</th><th class=\"n\">95 % interval, low</th>"
           "<th class=\"n\">high</th>";
    }
    s += "</tr></thead><tbody>";
    for (std::size_t j = 0; j < r.levels.size(); ++j) {
      s += "<tr>" + level_cell(r.levels[j]) + td(r.unconditional_levels[j]) + td(r.pearson[j]);
      if (r.simulated) s += td(r.simulated->x[j]) + td(r.simulated->low[j]) + td(r.simulated->high[j]);
      s += "</tr>";
    }
    s += "</tbody>";
    if (r.simulated) {
      s += "<caption>Simulated from " + number_element("span", static_cast<double>(r.simulated->trials)) +
           " trials; the interval is distribution-free, from the order statistics.</caption>";
    }
    s += "</table>\n" + check_note(r.check);

    // The shares.
    if (r.shares) {
      s += "<h3>Shares of the variance</h3>\n";
      s += figure(bar_svg(shares_chart(r)), base_name(chart_file_name(file_.path(), e.shares_chart)),
                  "The share of the variance each input explains alone, and what is left to "
                  "their interaction.");
      if (!r.shares->conditional) s += "<p class=\"note\">No shares of U: it has no variance.</p>";
      if (!r.shares->unconditional) {
        s += r.shares->occurrence_not_a_probability
                 ? "<p class=\"note\">No shares of E: PR(OCCUR) is not a probability.</p>"
                 : "<p class=\"note\">No shares of E: it has no variance.</p>";
      }
    }
    s += "</section>\n";
  }

  for (std::size_t i = 0; i < totals_.size(); ++i) {
    const Total& t = totals_[i];
    const std::string chart = i == 0 ? "totals" : "totals-" + std::to_string(i + 1);
    s += "<section class=\"totals\" id=\"totals-" + std::to_string(i + 1) + "\">\n";
    s += "<h2>Totals of " + std::to_string(t.regions.size()) + " regions</h2>\n";
    s += "<table><thead><tr><th></th><th class=\"n\">mean, t</th><th class=\"n\">chance of "
         "none</th><th class=\"n\">5 %</th><th class=\"n\">50 %</th><th class=\"n\">95 %</th>"
         "</tr></thead><tbody>";
    for (const RegionFigures& g : t.regions) {
      s += "<tr><th>" + region_heading(g.region) + "</th>" + td(g.mean) + td(g.prob_none) +
           td(g.p5) + td(g.p50) + td(g.p95) + "</tr>";
    }
    const auto points = [&](const Levels& x) {
      std::string cells;
      for (const double p : kPoints) {
        const auto j = level_index(t.levels, p);
        cells += j ? td(x[*j]) : "<td></td>";
      }
      return cells;
    };
    s += "<tr><th>total, Pearson</th>" + td(t.moments.mean) + "<td></td>" + points(t.pearson) +
         "</tr>";
    for (const Dependence& d : t.simulated) {
      s += "<tr><th>total, simulated, " + escaped(dependence_name(d)) + "</th>" +
           (d.table.mean ? td(*d.table.mean) : "<td></td>") +
           (d.table.prob_zero ? td(*d.table.prob_zero) : "<td></td>") + points(d.table.x) + "</tr>";
    }
    s += "</tbody><caption>A region's chance of none is 1 − PO and its points are the Pearson "
         "percentiles of U; the total's points are those of its table, its chance of zero "
         "that of the simulated totals.</caption></table>\n";

    s += figure(cumulative_svg(totals_chart(t)), base_name(chart_file_name(file_.path(), chart)),
                "Cumulative probability of the total: the Pearson curve and one simulated "
                "curve per dependence; a simulated total's chance of zero as its bar at zero.");

    s += "<h3>Moments of the total</h3>\n<table><tbody>";
    moments_rows(s, t.moments, nullptr);
    s += "</tbody></table>\n";

    s += "<h3>Percentiles of the total</h3>\n<table><thead><tr><th class=\"n\">level</th>"
         "<th class=\"n\">Pearson, tons</th>";
    for (const Dependence& d : t.simulated) {
      s += "<th class=\"n\">" + escaped(dependence_name(d)) + "<br><small>" +
           number_element("span", static_cast<double>(d.table.trials)) + " trials</small></th>";
    }
    s += "</tr></thead><tbody>";
    for (std::size_t j = 0; j < t.levels.size(); ++j) {
      s += "<tr>" + level_cell(t.levels[j]) + td(t.pearson[j]);
      for (const Dependence& d : t.simulated) {
        s += "<td class=\"n\">" + span(d.table.x[j]) + "<br><small>" + span(d.table.low[j]) +
             " – " + span(d.table.high[j]) + "</small></td>";
      }
      s += "</tr>";
    }
    s += "</tbody>";
    if (!t.simulated.empty()) {
      s += "<caption>Under each simulated total its 95 % interval, distribution-free, from the "
           "order statistics.</caption>";
    }
    s += "</table>\n";
    for (const Dependence& d : t.simulated) {
      if (d.table.largest_change) {
        s += "<p class=\"note\">" + escaped(dependence_name(d)) +
             ": the correlations were replaced by the nearest correlation matrix, the largest "
             "change " + span(*d.table.largest_change, 3) + ".</p>";
      }
      s += check_note(d.check, "simulated, " + dependence_name(d));
    }
    s += "</section>\n";
  }
  if (totals_.empty()) s += "<p class=\"note\">No totals were reported in this session.</p>\n";

  // The run record.
  const auto whole = [](std::uint64_t v) {
    const std::string text = std::to_string(v);
    return "<span data-value=\"" + text + "\">" + text + "</span>";
  };
  s += "<section class=\"run\" id=\"run\">\n<h2>The run</h2>\n<dl class=\"figures\">";
  s += "<dt>version</dt><dd>" + escaped(run_.version) + "</dd>";
  s += "<dt>started</dt><dd>" + escaped(run_.started) + "</dd>";
  s += "<dt>options</dt><dd>";
  if (run_.options.empty()) s += "none";
  for (std::size_t i = 0; i < run_.options.size(); ++i) {
    s += (i > 0 ? " " : "") + std::string("<code>") + escaped(run_.options[i]) + "</code>";
  }
  s += "</dd>";
  s += "<dt>seed</dt><dd>" + whole(run_.seed) + "</dd>";
  s += "<dt>simulated trials</dt><dd>" + whole(run_.trials) + "</dd>";
  s += "<dt>threads</dt><dd>" + whole(run_.threads) + "</dd>";
  if (!interrupted_.empty()) {
    s += "<dt>interrupted</dt><dd>by " + escaped(interrupted_) +
         ": the page holds what was reported before</dd>";
  }
  s += "</dl>\n</section>\n</body>\n</html>\n";
  return s;
}

void HtmlWriter::finish() {
  if (finished_) return;
  finished_ = true;
  std::vector<std::pair<std::string, std::string>> charts;  // file name, SVG
  for (const Entry& e : reports_) {
    charts.emplace_back(e.chart, cumulative_svg(region_chart(e.report)));
    if (e.report.shares) charts.emplace_back(e.shares_chart, bar_svg(shares_chart(e.report)));
  }
  for (std::size_t i = 0; i < totals_.size(); ++i) {
    charts.emplace_back(i == 0 ? "totals" : "totals-" + std::to_string(i + 1),
                        cumulative_svg(totals_chart(totals_[i])));
  }
  // The charts and the page are all written before any is put in place: a chart that
  // cannot be written fails the page (its caption names it), and the page its charts.
  std::vector<std::unique_ptr<OutputFile>> files;
  for (const auto& [name, svg] : charts) {
    files.push_back(std::make_unique<OutputFile>(chart_file_name(file_.path(), name)));
    files.back()->write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    files.back()->write(svg);
  }
  file_.write(page());
  for (const auto& f : files) f->commit();
  file_.commit();
}

}  // namespace endow::results
