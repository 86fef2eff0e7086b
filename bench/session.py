#!/usr/bin/env python3
"""Scripted-session benchmark of the real program.

Writes a session of N regions and feeds it to ./build/default/endow for N = 100, 1000 and
10000, printing the time per region and the peak memory of each run, so that the growth
with N shows: time should grow linearly and memory not at all (every table has a fixed
size). Then, unless --no-kernels is given, it runs the kernel benchmarks of endow_bench in
the same run and prints one region's time against the sum of the kernels it calls.

A region is a name (task R, for the first 50 regions only: the program keeps 50 names and
refuses a 51st, so later regions are entered without R and are not added into the total),
the five factors with a tonnage without size classes, the tonnage again from three size
classes (three class fits and the refit of their sum), and the report (task U). Every
factor is scaled from region to region by its own cycle of multipliers, so the values and
the reports change while each factor keeps the shape of the lognormal benchmark case.
bench/cases.h writes the same regions for the in-process benchmark.

Usage, from the root of the repository after `cmake --workflow --preset bench`:
    python3 bench/session.py [--sizes 100 1000 10000] [--repeat 5] [--no-kernels]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
NAMED_REGIONS = 50  # room for region names in the program

# Kernel benchmarks one region calls, with how often: nine fits (five factors, three size
# classes, the refit), each with its 99.5 % point and truncated moments; PEARPC for the
# refit of the classes (a type I curve) and for the report (a type VI curve); ENDMOM.
KERNELS = {
    "FITLAW/lognormal": 9,
    "LAWQNT": 9,
    "TRNMOM": 9,
    "PEARPC/type_I": 1,
    "PEARPC/type_VI": 1,
    "ENDMOM": 1,
}
RATIO_TARGET = 3.0
TIME = "/usr/bin/time"  # GNU time (Debian package "time")


def region(index, named):
    """The typed lines of region `index` (from 1)."""
    i = index - 1
    a, f, t = 10 + i % 41, 10 + i % 37, 10 + i % 31
    c, g, p = 10 + i % 29, 10 + i % 23, 8 + i % 9
    s = f"R\nREGION {index}\n" if named else ""
    s += f"A\n{100 * a} {250 * a} {600 * a}\n"
    s += f"F\n{2 * f}E-3 {5 * f}E-3 {12 * f}E-3\n"
    s += f"T\n0\n{100 * t} {250 * t} {600 * t}\n"
    s += f"G\n{50 * g}E-4 {125 * g}E-4 {300 * g}E-4\n"
    s += f"P\n{10 * p}E-3 {25 * p}E-3 {60 * p}E-3\n"
    s += "T\n3\n"
    for lo, hi in ((1, 4), (4, 9), (9, 16)):
        s += f"{lo} {hi}\n{10 * c} {25 * c} {60 * c}\n"
    return s + "U\n"


def write_session(path, n):
    with open(path, "w") as f:
        for i in range(1, n + 1):
            f.write(region(i, i <= NAMED_REGIONS))
        f.write("S\n")


def run_once(endow, input_path, output, workdir):
    """Runs the program on a session; returns (exit status, wall seconds, peak RSS KiB).

    The peak memory comes from GNU time, which forks the program itself: measured from here
    (wait4 on a child forked by Python) it would include the memory of Python at the fork.
    """
    rss_path = Path(workdir) / "rss"
    with open(input_path, "rb") as stdin:
        start = time.perf_counter()
        status = subprocess.run([TIME, "-f", "%M", "-o", str(rss_path), str(endow)],
                                stdin=stdin, stdout=output, check=False).returncode
        wall = time.perf_counter() - start
    rss = int(rss_path.read_text().split()[-1])
    return status, wall, rss


def check(endow, input_path, n, workdir):
    """One run whose output is kept: the session must end well and hold every report."""
    out_path = Path(workdir) / "session.out"
    with open(out_path, "wb") as out:
        status, _, _ = run_once(endow, input_path, out, workdir)
    if status != 0:
        sys.exit(f"session of {n} regions: exit status {status}")
    reports = 0
    with open(out_path, "rb") as out:
        for line in out:
            if b"ERROR" in line or b"WARNING" in line:
                sys.exit(f"session of {n} regions: {line.decode().strip()}")
            reports += b"PEARSON PERCENTILES FOR ENDOWMENT" in line
    expected = n + (1 if min(n, NAMED_REGIONS) >= 2 else 0)  # the totals at the stop
    if reports != expected:
        sys.exit(f"session of {n} regions: {reports} percentile tables, expected {expected}")
    return out_path.stat().st_size


def timed(endow, input_path, repeat, workdir):
    """Best wall time of `repeat` runs into /dev/null, and the largest peak RSS."""
    walls, rss = [], []
    with open(os.devnull, "wb") as null:
        for _ in range(repeat):
            status, wall, maxrss = run_once(endow, input_path, null, workdir)
            if status != 0:
                sys.exit(f"{input_path}: exit status {status}")
            walls.append(wall)
            rss.append(maxrss)
    return min(walls), max(rss)


def kernel_times(bench, workdir):
    """Time in seconds of each kernel benchmark of endow_bench: the fastest of its five
    repetitions, the one least disturbed by other work on the machine."""
    out = Path(workdir) / "kernels.json"
    pattern = "^(" + "|".join(KERNELS) + ")$"
    subprocess.run(
        [str(bench), f"--benchmark_filter={pattern}", "--benchmark_repetitions=5",
         f"--benchmark_out={out}", "--benchmark_out_format=json"],
        check=True, stdout=subprocess.DEVNULL)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    found = {}
    for b in json.loads(out.read_text())["benchmarks"]:
        if b.get("run_type") == "iteration" and not b.get("error_occurred"):
            t = b["real_time"] * scale[b["time_unit"]]
            found[b["run_name"]] = min(t, found.get(b["run_name"], t))
    missing = [k for k in KERNELS if k not in found]
    if missing:
        sys.exit(f"endow_bench gave no time for {', '.join(missing)}")
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--endow", type=Path, default=ROOT / "build/default/endow")
    ap.add_argument("--bench", type=Path, default=ROOT / "build/default/bench/endow_bench")
    ap.add_argument("--sizes", type=int, nargs="+", default=[100, 1000, 10000])
    ap.add_argument("--repeat", type=int, default=5, help="runs per size; the best counts")
    ap.add_argument("--no-kernels", action="store_true",
                    help="do not run endow_bench for the kernel times")
    args = ap.parse_args()
    if not args.endow.exists():
        sys.exit(f"{args.endow} not found: build it first (cmake --workflow --preset bench)")
    if not Path(TIME).exists():
        sys.exit(f"{TIME} not found: install GNU time (Debian package \"time\")")
    if not args.no_kernels and not args.bench.exists():
        sys.exit(f"{args.bench} not found (or pass --no-kernels)")

    with tempfile.TemporaryDirectory() as workdir:
        empty = Path(workdir) / "start.in"
        empty.write_text("S\n")
        start, start_rss = timed(args.endow, empty, args.repeat, workdir)
        print(f"start-up and stop alone: {start * 1e3:.2f} ms, peak RSS {start_rss} KiB")
        print()
        print(f"{'regions':>8} {'input KiB':>10} {'output KiB':>11} {'total s':>9}"
              f" {'per region us':>14} {'peak RSS KiB':>13}")
        rows = []
        for n in args.sizes:
            path = Path(workdir) / f"session{n}.in"
            write_session(path, n)
            out_bytes = check(args.endow, path, n, workdir)
            wall, rss = timed(args.endow, path, args.repeat, workdir)
            per_region = (wall - start) / n
            rows.append((n, per_region, rss))
            print(f"{n:>8} {path.stat().st_size / 1024:>10.0f} {out_bytes / 1024:>11.0f}"
                  f" {wall:>9.3f} {per_region * 1e6:>14.2f} {rss:>13}")
        print("(per region: the session's best time less the start-up, divided by N)")

        first, last = rows[0], rows[-1]
        print()
        print(f"time per region from {first[0]} to {last[0]} regions:"
              f" x{last[1] / first[1]:.2f} (linear growth: x1)")
        print(f"peak memory from {first[0]} to {last[0]} regions:"
              f" {last[2] - first[2]:+d} KiB (flat: 0 up to page-rounding noise)")

        if args.no_kernels:
            return
        times = kernel_times(args.bench, workdir)
        total = sum(count * times[name] for name, count in KERNELS.items())
        print()
        print("kernels of one region (endow_bench, fastest of 5 repetitions):")
        for name, count in KERNELS.items():
            print(f"  {count} x {name:<17} {times[name] * 1e6:9.3f} us")
        print(f"  sum                   {total * 1e6:9.3f} us")
        for n, per_region, _ in rows:
            ratio = per_region / total
            verdict = "met" if ratio <= RATIO_TARGET else "MISSED"
            print(f"region / kernels at {n:>5} regions: {ratio:.2f}"
                  f" (target: at most {RATIO_TARGET:g})  {verdict}")


if __name__ == "__main__":
    main()
