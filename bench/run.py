#!/usr/bin/env python3
"""Runs the Squirrel benchmarks with our `sq` and with Lua 5.4, alternating the two.

For each benchmark it prints the median wall time of each interpreter, the ratio of ours
to Lua's, and whether both printed the expected output (the recorded .out); at the end the
geometric mean of the ratios. It only reports: the exit status is 0 whatever the figures.

    python3 bench/run.py [--runs 3] [--sq build/bin/sq] [--lua lua5.4] [NAME ...]
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUITE = os.path.join(HERE, "squirrel")


def run_once(cmd, cwd):
    start = time.perf_counter()
    proc = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    return elapsed, proc.returncode, proc.stdout


def checksum_line(output):
    for line in output.decode("utf-8", "replace").splitlines():
        if line.startswith("checksum:"):
            return line
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3, help="runs per interpreter and benchmark")
    parser.add_argument("--sq", default=os.path.join(HERE, "..", "build", "bin", "sq"))
    parser.add_argument("--lua", default="lua5.4")
    parser.add_argument("names", nargs="*", help="benchmarks to run (for example bench_fib); all by default")
    args = parser.parse_args()

    sq = os.path.abspath(args.sq)
    if not os.access(sq, os.X_OK):
        print(f"no sq at {sq}: build the project first")
        return 0
    lua = shutil.which(args.lua)
    if lua is None:
        print(f"{args.lua} not found: install the lua5.4 package")
        return 0

    names = args.names or sorted(f[:-4] for f in os.listdir(SUITE) if f.endswith(".nut"))
    print(f"{'benchmark':<18} {'sq (s)':>8} {'lua (s)':>8} {'sq/lua':>7}  output")
    ratios = []
    for name in names:
        nut, lua_script, expected_path = (os.path.join(SUITE, name + ext) for ext in (".nut", ".lua", ".out"))
        if not os.path.exists(nut):
            print(f"{name:<18} missing")
            continue
        with open(expected_path, "rb") as f:
            expected = f.read()
        ours, theirs = [], []
        verdict = "same"
        for _ in range(args.runs):
            t, rc, out = run_once([sq, os.path.basename(nut)], SUITE)
            ours.append(t)
            if rc != 0 or out != expected:
                verdict = "sq differs" if checksum_line(out) != checksum_line(expected) else "sq text differs"
            t, rc, out = run_once([lua, os.path.basename(lua_script)], SUITE)
            theirs.append(t)
            if rc != 0 or checksum_line(out) != checksum_line(expected):
                verdict = "lua differs"
        ours_median, theirs_median = statistics.median(ours), statistics.median(theirs)
        ratio = ours_median / theirs_median if theirs_median > 0 else float("inf")
        ratios.append(ratio)
        print(f"{name:<18} {ours_median:8.2f} {theirs_median:8.2f} {ratio:7.2f}  {verdict}")
        sys.stdout.flush()
    if ratios:
        geomean = math.exp(sum(math.log(r) for r in ratios) / len(ratios))
        print(f"{'geometric mean':<18} {'':>8} {'':>8} {geomean:7.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
