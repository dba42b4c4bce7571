#!/usr/bin/env python3
"""Fuzzes every target of a fuzz build, all at once.

    python3 scripts/fuzz_for.py BUILD_DIR [SECONDS] [--seed N] [--only TARGET ...] [--skip TARGET ...]

Without SECONDS each target runs the fixed number of inputs of CI_RUNS below with seed 1, so
two runs on the same tree execute the same inputs and give the same verdict however fast or
loaded the machine is (CI runs this). With SECONDS each target fuzzes for that long instead:
the long campaign before resolving an issue that touches a parser, a loader or the VM.

The targets are found through their seed tests (ctest label "fuzz"): each seed test runs a
target once over its committed corpus, with the target's per-input time limit (-timeout);
here the same command fuzzes, writing what it finds into a fresh scratch corpus
(BUILD_DIR/fuzz-scratch/, so one run at a time per build) in front of the committed one, which
it never changes. A target that crashes, leaks, runs out of memory
or spends longer than its time limit on one input fails; its reproducer is kept under
BUILD_DIR/fuzz-findings/. Prints one line per target and a closing "N passed, N failed" line.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

# Inputs each target runs in CI, seeds included, chosen so that all targets together take
# about a minute on the 15-core development machine (several engineers building at once).
# None: the target's coverage depends on timing (threads, the mixer's clock), so CI runs only
# its seeds (the "fuzz" tests) and a timed campaign fuzzes it.
CI_RUNS = {
    "ini_fuzzer": 600000,
    "resolve_path_fuzzer": 12000000,
    "open_beneath_fuzzer": 1200000,
    "load_image_fuzzer": 150000,
    "load_font_fuzzer": 6000,
    "load_sound_fuzzer": 80000,
    "play_sound_fuzzer": None,
    "object_reader_fuzzer": 1400000,
    "json_parse_fuzzer": 1400000,
    "decompress_fuzzer": 1500000,
    "squirrel_compile_fuzzer": 19000,
    "squirrel_read_closure_fuzzer": 40000,
    "squirrel_run_fuzzer": 12000,
    # Its coverage follows the order of tables keyed by objects, that is their addresses, and
    # where objects land varies with libFuzzer's own memory-watch thread: one run in seven
    # ended with other features, so CI runs its seeds only.
    "squirrel_run_closure_fuzzer": None,
}


# The targets' whole environment besides their tests' own variables. The environment lies on
# the stack of the program, so any other variable (or a longer PATH) moves the stack's
# addresses, and libFuzzer, which learns from compared values, would take other inputs.
FIXED_ENV = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C"}


def fuzz_commands(build_dir):
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "-L", "fuzz", "--show-only=json-v1"],
                             check=True, stdout=subprocess.PIPE).stdout
    for test in json.loads(listing)["tests"]:
        env = {}
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                env.update(item.split("=", 1) for item in prop["value"])
        yield test["command"], env


def log_tail(path, size=1 << 18):
    """The last lines of a fuzzer's log: the closing figures and a failure's report. Decoders
    note what they skip on stderr, so a long campaign's log runs to gigabytes."""
    with open(path, "rb") as f:
        f.seek(max(0, os.path.getsize(path) - size))
        return f.read().decode("utf-8", "replace").splitlines()


def final_stats(lines):
    """The figures of libFuzzer's closing lines: coverage, features, corpus, units, time."""
    stats = {}
    for line in lines:
        done = re.match(r"#(\d+)\s+DONE\s+cov: (\d+) ft: (\d+) corp: (\d+)", line)
        if done:
            stats.update(cov=done.group(2), ft=done.group(3), corpus=done.group(4))
        finished = re.match(r"Done \d+ runs in (\d+) second", line)
        if finished:
            stats["seconds"] = finished.group(1)
        stat = re.match(r"stat::(\w+):\s*(\S+)", line)
        if stat:
            stats[stat.group(1)] = stat.group(2)
    return stats


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("seconds", nargs="?", type=int, help="fuzz for this long instead of CI_RUNS")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--only", nargs="+", default=[], metavar="TARGET")
    parser.add_argument("--skip", nargs="+", default=[], metavar="TARGET")
    options = parser.parse_args()
    build_dir = os.path.abspath(options.build_dir)
    findings = os.path.join(build_dir, "fuzz-findings")
    os.makedirs(findings, exist_ok=True)
    # A fixed scratch path, emptied first: every run gets byte for byte the same command line.
    scratch = os.path.join(build_dir, "fuzz-scratch")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    running, problems = [], []
    for command, env in fuzz_commands(build_dir):
        program, args = command[0], [a for a in command[1:] if a != "-runs=0"]
        target = os.path.basename(program)
        if target in options.skip or (options.only and target not in options.only):
            print(f"{target}: skipped")
            continue
        if not any(a.startswith("-timeout=") for a in args):
            problems.append(f"{target}: its seed test gives no -timeout")
            continue
        if options.seconds is None and target not in CI_RUNS:
            problems.append(f"{target}: no CI input count; add it to CI_RUNS in {sys.argv[0]}")
            continue
        if options.seconds is None and CI_RUNS[target] is None:
            print(f"{target}: seeds only, its runs depend on timing")
            continue
        corpus = os.path.join(scratch, target)
        os.makedirs(corpus)
        amount = f"-max_total_time={options.seconds}" if options.seconds else f"-runs={CI_RUNS[target]}"
        # The seed makes a run repeatable on the same build, so a finding can be replayed, as
        # long as nothing else varies: no address randomisation (setarch -R), since libFuzzer
        # learns from compared values, addresses among them, and no corpus re-reads on a clock.
        full = ["setarch", "-R", program, amount, f"-seed={options.seed}", "-reload=0",
                "-rss_limit_mb=2560", f"-artifact_prefix={os.path.join(findings, target)}-",
                "-print_final_stats=1"]
        # The scratch corpus comes first: libFuzzer writes new inputs into the first directory.
        full += [a for a in args if a.startswith("-")] + [corpus] + [a for a in args if not a.startswith("-")]
        log = open(os.path.join(scratch, target + ".log"), "wb")
        proc = subprocess.Popen(full, stdout=log, stderr=subprocess.STDOUT, env={**FIXED_ENV, **env})
        running.append((target, proc, log))
    passed = failed = 0
    for target, proc, log in running:
        code = proc.wait()
        log.close()
        lines = log_tail(log.name)
        s = final_stats(lines)
        figures = (f"{s.get('number_of_executed_units', '?')} inputs in {s.get('seconds', '?')} s, "
                   f"cov {s.get('cov', '?')} ft {s.get('ft', '?')} corpus {s.get('corpus', '?')}, "
                   f"slowest input {s.get('slowest_unit_time_sec', '?')} s")
        if code == 0:
            passed += 1
            print(f"{target}: {figures}, nothing found")
        else:
            failed += 1
            print(f"{target}: FAILED (exit {code}) after {figures}; reproducer under {findings}")
            print("\n".join(lines[-40:]))
    for problem in problems:
        failed += 1
        print(f"{problem}: FAILED")
    shutil.rmtree(scratch, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
