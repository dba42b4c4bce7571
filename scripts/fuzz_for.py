#!/usr/bin/env python3
"""Runs every fuzz target of a fuzz build for a fixed time, all at once.

The targets are found through their seed tests (ctest label "fuzz"): each seed test runs a
target once over its committed corpus; here the same command fuzzes for SECONDS instead,
writing what it finds into a scratch corpus in front of the committed one, which it never
changes. A target that crashes, leaks or times out fails; its reproducer is kept under
BUILD/fuzz-findings/. Prints one line per target and a closing "N passed, N failed" line.

    python3 scripts/fuzz_for.py BUILD_DIR SECONDS [SKIPPED_TARGET ...]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile


def fuzz_commands(build_dir):
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "-L", "fuzz", "--show-only=json-v1"],
                             check=True, stdout=subprocess.PIPE).stdout
    for test in json.loads(listing)["tests"]:
        env = {}
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                env.update(item.split("=", 1) for item in prop["value"])
        yield test["name"], test["command"], env


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    build_dir, seconds = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    skipped = set(sys.argv[3:])
    findings = os.path.join(build_dir, "fuzz-findings")
    os.makedirs(findings, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="orvane-fuzz-")
    running = []
    for name, command, env in fuzz_commands(build_dir):
        if os.path.basename(command[0]) in skipped:
            print(f"{name}: skipped")
            continue
        program, args = command[0], [a for a in command[1:] if a != "-runs=0"]
        corpus = os.path.join(scratch, name)
        os.makedirs(corpus)
        artifacts = os.path.join(findings, name) + "-"
        # A fixed seed makes a run repeatable on the same build, so a finding can be replayed.
        full = [program, f"-max_total_time={seconds}", "-seed=1", "-timeout=30", "-rss_limit_mb=2560",
                f"-artifact_prefix={artifacts}", "-print_final_stats=1"]
        # The scratch corpus comes first: libFuzzer writes new inputs into the first directory.
        full += [a for a in args if a.startswith("-")] + [corpus] + [a for a in args if not a.startswith("-")]
        log = open(os.path.join(scratch, name + ".log"), "wb")
        proc = subprocess.Popen(full, stdout=log, stderr=subprocess.STDOUT, env={**os.environ, **env})
        running.append((name, proc, log))
    passed = failed = 0
    for name, proc, log in running:
        code = proc.wait()
        log.close()
        with open(log.name, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        runs = next((l.split(":")[-1].strip() for l in lines if l.startswith("stat::number_of_executed_units")), "?")
        if code == 0:
            passed += 1
            print(f"{name}: {runs} inputs in {seconds} s, nothing found")
        else:
            failed += 1
            print(f"{name}: FAILED (exit {code}); reproducer under {findings}")
            print("\n".join(lines[-40:]))
    shutil.rmtree(scratch, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
