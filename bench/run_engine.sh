#!/usr/bin/env bash
# Runs the engine benchmarks of a build and prints their tables (Markdown). Builds nothing:
# build first (cmake --build build). A window is needed for the drawing figures; without a
# display the graphics benchmarks run under xvfb-run.
#
#     bash bench/run_engine.sh [BUILD_DIR] [DRAW_CALLS_PER_RUN]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$(cd "${1:-$root/build}" && pwd)/bin"
calls="${2:-50000}"
for program in data_formats_bench game_data_bench print_bench graphics_bench sprite_bench text_bench; do
    if [[ ! -x "$bin/$program" ]]; then
        echo "no $bin/$program: build first (cmake --build build)" >&2
        exit 1
    fi
done
# Scripts that print write output.txt into the working directory: keep that out of the tree.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bin/data_formats_bench"
"$bin/game_data_bench"
"$bin/print_bench"
display=()
[[ -n "${DISPLAY:-}" ]] || display=(xvfb-run -a -s "-screen 0 1280x1024x24")
"${display[@]}" "$bin/graphics_bench" "$calls"
"${display[@]}" "$bin/sprite_bench"
"${display[@]}" "$bin/text_bench"
