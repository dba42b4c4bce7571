#!/usr/bin/env python3
"""Runs the language benchmarks with our `sq` and with Lua 5.4, interleaved, and reports.

Two sets: bench/squirrel (the recorded suite, each with its reference output) and bench/games
(game-like programs; the Lua twin's output is the expected one). Every round runs every
benchmark once with each interpreter, so a change in the machine's load hits all of them
alike; the figures are medians over the rounds. For each benchmark: wall time of each
interpreter, our time over Lua's, peak resident size of each, and whether both printed the
expected output; per set the geometric mean and the largest ratio. With --sq-before a
second build of ours (for example the one before a change) runs in the same rounds.

When the C++ programs are built (build/bin), it also runs the data-structure benchmark
(building and freeing a JSON-shaped structure through the C API against standard
containers) and prints the per-structure memory costs. It only reports: the exit status is 0
whatever the figures.

    python3 bench/run.py [--runs 5] [--set squirrel|games] [--sq build/bin/sq]
                         [--sq-before OTHER/sq] [--lua lua5.4] [NAME ...]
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
SETS = {"squirrel": os.path.join(HERE, "squirrel"), "games": os.path.join(HERE, "games")}
BIN = os.path.join(HERE, "..", "build", "bin")
RSS_ALLOWANCE_KB = 1024  # how far above Lua's peak resident size ours may be


# The peak resident size of a child counts the image it was forked from until it execs, so a
# child forked from this (large) Python process would report Python's size: the programs
# are started through GNU time, a small process, which reports the child's own peak.
TIME = "/usr/bin/time"


def run_once(cmd, cwd):
    """Wall time, exit status, stdout and peak resident size (KB) of one run."""
    start = time.perf_counter()
    proc = subprocess.run([TIME, "-f", "%M"] + cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    lines = proc.stderr.decode("utf-8", "replace").strip().splitlines()
    rss = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    return elapsed, proc.returncode, proc.stdout, rss


def checksum_line(output):
    for line in output.decode("utf-8", "replace").splitlines():
        if line.startswith("checksum:"):
            return line
    return None


def load():
    one, five, fifteen = os.getloadavg()
    return f"load average {one:.2f} {five:.2f} {fifteen:.2f} on {os.cpu_count()} cpus"


class Bench:
    def __init__(self, set_name, name):
        folder = SETS[set_name]
        self.set_name, self.name, self.folder = set_name, name, folder
        self.nut, self.lua = name + ".nut", name + ".lua"
        with open(os.path.join(folder, name + ".out"), "rb") as f:
            self.expected = f.read()
        self.times = {}
        self.rss = {}
        self.verdict = "same"

    def run(self, label, cmd, check_text):
        t, rc, out, rss = run_once(cmd, self.folder)
        self.times.setdefault(label, []).append(t)
        self.rss.setdefault(label, []).append(rss)
        if rc != 0 or checksum_line(out) != checksum_line(self.expected):
            self.verdict = f"{label} differs"
        elif check_text and out != self.expected and self.verdict == "same":
            self.verdict = f"{label} text differs"

    def median(self, label):
        return statistics.median(self.times[label])

    def rss_median(self, label):
        return statistics.median(self.rss[label])


def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def report(benches, labels):
    ours = labels[0]
    head = f"{'benchmark':<22} {'lua (s)':>8}"
    for label in labels:
        head += f" {label + ' (s)':>11}"
    head += f" {'ratio':>6}"
    if len(labels) > 1:
        head += f" {'before':>6}"
    head += f" {'lua MB':>7} {'sq MB':>7}"
    if len(labels) > 1:
        head += f" {'bef MB':>7}"
    head += "  output"
    print(head)
    ratios, before_ratios, over_rss = [], [], []
    for b in benches:
        lua_t = b.median("lua")
        line = f"{b.name:<22} {lua_t:8.2f}"
        for label in labels:
            line += f" {b.median(label):11.2f}"
        ratio = b.median(ours) / lua_t
        ratios.append(ratio)
        line += f" {ratio:6.2f}"
        if len(labels) > 1:
            before = b.median(labels[1]) / lua_t
            before_ratios.append(before)
            line += f" {before:6.2f}"
        lua_rss, sq_rss = b.rss_median("lua"), b.rss_median(ours)
        line += f" {lua_rss / 1024:7.1f} {sq_rss / 1024:7.1f}"
        if len(labels) > 1:
            line += f" {b.rss_median(labels[1]) / 1024:7.1f}"
        if sq_rss > lua_rss + RSS_ALLOWANCE_KB:
            over_rss.append(b.name)
        print(line + f"  {b.verdict}")
    summary = f"{'geometric mean':<22} {'':8} " + " " * (12 * len(labels)) + f"{geomean(ratios):6.2f}"
    if before_ratios:
        summary += f" {geomean(before_ratios):6.2f}"
    print(summary)
    print(f"{'largest ratio':<22} {'':8} " + " " * (12 * len(labels)) + f"{max(ratios):6.2f}"
          + (f" {max(before_ratios):6.2f}" if before_ratios else ""))
    if over_rss:
        print(f"peak resident size above Lua's + {RSS_ALLOWANCE_KB // 1024} MB: {', '.join(over_rss)}")
    else:
        print(f"peak resident size within Lua's + {RSS_ALLOWANCE_KB // 1024} MB on every benchmark")


def run_native(program, args):
    path = os.path.join(BIN, program)
    if not os.access(path, os.X_OK):
        print(f"({program} not built)")
        return
    subprocess.run([path] + args)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5, help="rounds (runs per interpreter and benchmark)")
    parser.add_argument("--set", choices=sorted(SETS), help="only this set")
    parser.add_argument("--sq", default=os.path.join(BIN, "sq"))
    parser.add_argument("--sq-before", help="a second sq to compare with, run in the same rounds")
    parser.add_argument("--lua", default="lua5.4")
    parser.add_argument("--no-native", action="store_true", help="skip the C++ data and memory figures")
    parser.add_argument("names", nargs="*", help="benchmarks to run (for example bench_fib); all by default")
    args = parser.parse_args()

    interpreters = [("sq", os.path.abspath(args.sq))]
    if args.sq_before:
        interpreters.append(("before", os.path.abspath(args.sq_before)))
    for label, path in interpreters:
        if not os.access(path, os.X_OK):
            print(f"no {label} at {path}: build the project first")
            return 0
    if not os.access(TIME, os.X_OK):
        print(f"{TIME} not found: install the time package")
        return 0
    lua = shutil.which(args.lua)
    if lua is None:
        print(f"{args.lua} not found: install the lua5.4 package")
        return 0

    sets = [args.set] if args.set else sorted(SETS, reverse=True)  # squirrel, then games
    benches = []
    for set_name in sets:
        for f in sorted(os.listdir(SETS[set_name])):
            name = f[:-4]
            if f.endswith(".nut") and (not args.names or name in args.names):
                benches.append(Bench(set_name, name))

    print(f"start: {load()}; {args.runs} interleaved rounds")
    sys.stdout.flush()
    for round_ in range(args.runs):
        for b in benches:
            # the order inside a round alternates, so neither side always runs first
            runs = [(label, [path, b.nut], b.set_name == "squirrel") for label, path in interpreters]
            runs.append(("lua", [lua, b.lua], False))
            if round_ % 2:
                runs.reverse()
            for label, cmd, check_text in runs:
                b.run(label, cmd, check_text)
    print(f"end:   {load()}")
    labels = [label for label, _ in interpreters]
    for set_name in sets:
        print(f"\n== {set_name} (medians of {args.runs} rounds)")
        report([b for b in benches if b.set_name == set_name], labels)
    sys.stdout.flush()

    if not args.no_native:
        print("\n== building and freeing data through the C API (medians; ratio > 1: ours faster)")
        sys.stdout.flush()
        run_native("squirrel_data_bench", [str(max(args.runs, 5))])
        print("\n== memory per structure")
        sys.stdout.flush()
        run_native("squirrel_memory_costs", [])
    return 0


if __name__ == "__main__":
    sys.exit(main())
