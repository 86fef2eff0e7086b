#!/usr/bin/env python3
"""The picture of the report page in the README: the page of the session
tests/golden/dependence.in (simulated, with the variance shares and totals under
dependence), rendered by the browser check's own renderer: the top of the page, its
summary, the totals and their exceedance chart.

Usage: page_picture.py ENDOW GOLDEN_DIR OUT.png"""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_render  # noqa: E402


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    endow, golden, out = sys.argv[1:4]
    chromium = page_render.find_chromium()
    if chromium is None:
        print("no chromium found (ENDOW_CHROMIUM, or chromium on PATH)")
        return 1
    with tempfile.TemporaryDirectory(prefix="endow-picture-") as folder:
        page = os.path.join(folder, "page.html")
        with open(os.path.join(golden, "dependence.in"), "rb") as session:
            subprocess.run([endow, "--simulate=100000", "--sensitivity", "--correlation=0,0.5",
                            "--correlation-pairs=" + os.path.join(golden, "dependence_pairs.csv"),
                            "--html=" + page], stdin=session, stdout=subprocess.DEVNULL,
                           env=dict(os.environ, ENDOW_THREADS=""), check=True)
        page_render.screenshot(chromium, page, out, width=1000, height=2300)
    print("wrote " + out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
