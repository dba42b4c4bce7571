#!/usr/bin/env bash
# Installs the packages, builds the engine and runs the bundled demo game (demo/), then
# shows the engine's log. Options:
#   --no-setup   skip scripts/setup.sh (packages already installed)
# Every other argument goes to the engine (for example: -arg hello).
# Without a display the demo runs on a virtual one (xvfb-run); without a sound card (and no
# sound server) OpenAL gets its null back-end.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SETUP=1
ENGINE_ARGS=()
for arg in "$@"; do
  case "$arg" in
    --no-setup) SETUP=0 ;;
    *) ENGINE_ARGS+=("$arg") ;;
  esac
done

[ "$SETUP" = 1 ] && bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$ROOT/build" -j "$(nproc)" --target engine

if [ ! -e /dev/snd ] && [ -z "${PULSE_SERVER:-}" ] && [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
fi

# The engine reads engine.cfg and writes engine.log in the directory it is started in.
cd "$ROOT/demo"
if [ -n "${DISPLAY:-}" ]; then
  "$ROOT/build/bin/engine" "${ENGINE_ARGS[@]}"
else
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$ROOT/build/bin/engine" "${ENGINE_ARGS[@]}"
fi

echo "--- demo/engine.log"
cat engine.log
if [ -f data/output.txt ]; then
  echo "--- demo/data/output.txt"
  cat data/output.txt
fi
