#!/usr/bin/env python3
"""Runs the engine many times at once, each run under an X server of its own, and reports
how the runs ended: a game must end with exit code 0 and never hang, whatever the machine's
load. Meant for the shut-down order (GL context, window and display connection closed while
Mesa's llvmpipe threads and the audio thread are alive), which no single run shows.

    python3 bench/exit_runs.py [--build build] [--window-runs 200] [--demo-runs 100]
                               [--parallel 10] [--hang-after 60]

Two kinds of run: a minimal window game (opens a window, shows a few frames, prints) and the
bundled demo (300 frames with sound through OpenAL's null output). Mesa runs with its
default number of rasterizer threads (LP_NUM_THREADS is removed from the environment). A
run still going after --hang-after seconds is a hang: its threads' stacks are printed (gdb),
then it is killed. Exit status 1 when any run hung, exited with another code or lost its
output. A report, not a test: the time figures only describe this machine and this load.
"""
import argparse
import collections
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

WINDOW_GAME = """
function main() {
    OpenWindow(320, 240, false);
    for (local frame = 0; frame < 30; frame++) {
        UpdateInput();
        DrawRect(Rect(frame, frame, 20, 20), CreateColor(255, frame * 8, 0, 255));
        ShowFrame();
    }
    print("frames done");
}
"""


def start_xserver():
    """An Xvfb on a display number it picks itself (-displayfd), so runs never race for one."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        number = announced.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def thread_stacks(pid):
    try:
        result = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                timeout=120)
    except (OSError, subprocess.TimeoutExpired) as e:
        return "(no stacks: %s)" % e
    return result.stdout


def prepare(kind, start_dir):
    if kind == "window":
        os.makedirs(os.path.join(start_dir, "data"))
        with open(os.path.join(start_dir, "data", "game.nut"), "w") as f:
            f.write(WINDOW_GAME)
        return [], "frames done\n"
    demo = os.path.join(ROOT, "demo")
    for part in ("engine.cfg", "data", "common"):
        source = os.path.join(demo, part)
        target = os.path.join(start_dir, part)
        if os.path.isdir(source):
            shutil.copytree(source, target)
        else:
            shutil.copy(source, target)
    for left in ("data/highscore.json", "data/output.txt", "data/shot.png"):
        path = os.path.join(start_dir, left)
        if os.path.exists(path):
            os.remove(path)
    return ["-arg", "frames=300"], "bye"


def run_once(engine, kind, hang_after):
    start_dir = tempfile.mkdtemp(prefix="exit_runs_")
    server = None
    try:
        args, expected = prepare(kind, start_dir)
        server, display = start_xserver()
        env = dict(os.environ, DISPLAY=display, ALSOFT_DRIVERS="null")
        env.pop("LP_NUM_THREADS", None)
        began = time.monotonic()
        game = subprocess.Popen([engine] + args, cwd=start_dir, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            _, stderr = game.communicate(timeout=hang_after)
            outcome = "exit %d" % game.returncode if game.returncode >= 0 \
                else "signal %d" % -game.returncode
            stacks = ""
        except subprocess.TimeoutExpired:
            outcome = "hang"
            stacks = thread_stacks(game.pid)
            game.kill()
            _, stderr = game.communicate()
        seconds = time.monotonic() - began
        try:
            with open(os.path.join(start_dir, "data", "output.txt")) as f:
                output = f.read()
        except OSError:
            output = ""
        complete = expected in output
        return kind, outcome, complete, seconds, stacks, stderr.decode(errors="replace")[-2000:]
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(start_dir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--window-runs", type=int, default=200)
    parser.add_argument("--demo-runs", type=int, default=100)
    parser.add_argument("--parallel", type=int, default=10)
    parser.add_argument("--hang-after", type=float, default=60)
    options = parser.parse_args()
    engine = os.path.abspath(os.path.join(options.build, "bin", "engine"))
    if not os.access(engine, os.X_OK):
        sys.exit("no engine at %s: build it first" % engine)
    if options.demo_runs and not os.path.exists(os.path.join(ROOT, "demo/data/gfx/sprites.png")):
        sys.exit("the demo has no assets: build the target demo_assets")

    kinds = ["window"] * options.window_runs + ["demo"] * options.demo_runs
    began = time.monotonic()
    results = []
    with concurrent.futures.ThreadPoolExecutor(options.parallel) as pool:
        for result in pool.map(lambda kind: run_once(engine, kind, options.hang_after), kinds):
            results.append(result)
    wall = time.monotonic() - began

    bad = 0
    print("%d runs, %d at a time, Mesa with its default rasterizer threads, %.0f s in all"
          % (len(results), options.parallel, wall))
    for kind in ("window", "demo"):
        mine = [r for r in results if r[0] == kind]
        if not mine:
            continue
        outcomes = collections.Counter(r[1] for r in mine)
        lost = sum(1 for r in mine if r[1] != "hang" and not r[2])
        seconds = [r[3] for r in mine if r[1] != "hang"]
        print("  %-6s %3d runs: %s; output incomplete: %d; seconds per run: mean %.1f, max %.1f"
              % (kind, len(mine), ", ".join("%s x%d" % kv for kv in sorted(outcomes.items())),
                 lost, sum(seconds) / max(len(seconds), 1), max(seconds, default=0)))
        bad += sum(n for outcome, n in outcomes.items() if outcome != "exit 0") + lost
    for kind, outcome, complete, seconds, stacks, stderr in results:
        if outcome != "exit 0" or not complete:
            state = "complete" if complete else "incomplete"
            print("\n--- %s run: %s, output %s" % (kind, outcome, state))
            if stderr.strip():
                print("stderr:\n" + stderr)
            if stacks:
                print(stacks)
    print("hangs: %d, other failures: %d" % (sum(1 for r in results if r[1] == "hang"),
                                             bad - sum(1 for r in results if r[1] == "hang")))
    return 1 if bad else 0


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    sys.exit(main())
