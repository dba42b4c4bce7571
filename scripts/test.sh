#!/usr/bin/env bash
# Installs the packages, builds, and runs every test:
#   1. build/      (RelWithDebInfo): all tests (ctest), under a virtual display with the
#                  null OpenAL driver, so no screen and no sound card are needed;
#                  build-portable/: sq with the VM's portable dispatch, on the conformance scripts;
#   2. build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer): every test but the fuzz
#                  seeds (unit, end-to-end, language), so the whole engine runs sanitized too;
#   3. build-fuzz/ (clang, -DORVANE_FUZZ=ON): every libFuzzer target, run on its seeds, then
#                  fuzzed for a fixed number of inputs with seed 1, all targets at once, so
#                  every run on the same tree tries the same inputs (scripts/fuzz_for.py).
# Exits non-zero when anything fails. Options:
#   --no-setup   skip scripts/setup.sh (packages already installed)
#   --no-asan    skip the sanitizer build
#   --no-fuzz    skip the fuzz targets
# Test labels: "unit" (native code, in-process), "e2e" (runs build/bin/engine), "fuzz" (a
# fuzz target over its seed corpus); ctest -L picks.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"
SETUP=1
ASAN=1
FUZZ=1
for arg in "$@"; do
  case "$arg" in
    --no-setup) SETUP=0 ;;
    --no-asan) ASAN=0 ;;
    --no-fuzz) FUZZ=0 ;;
    *) echo "test.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

# OpenAL Soft's null back-end; a display comes from xvfb-run (24-bit, for OpenGL visuals).
export ALSOFT_DRIVERS=null
# Keys repeat after 5 s instead of the usual 0.66: a key that xdotool presses and releases
# must not repeat because the machine was too busy to send the release in time (the test
# of key repeats holds its key until the repeats come).
XVFB=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -ardelay 5000 -arinterval 30")

step() { echo; echo "=== $*"; }

if [ "$SETUP" = 1 ]; then
  step "Installing packages"
  bash "$ROOT/scripts/setup.sh" || exit 1
fi

status=0
failures=()   # one line per failed stage or test, repeated at the end where logs are cut

fail() { status=1; failures+=("$*"); echo "test.sh: $* FAILED"; }

# failed_tests DIR STAGE: records every test ctest listed as failed in DIR.
failed_tests() {
  local log="$1/Testing/Temporary/LastTestsFailed.log" line
  [ -f "$log" ] || { fail "$2 (ctest)"; return; }
  while IFS= read -r line; do fail "$2: test ${line#*:}"; done < "$log"
}

# build_and_test DIR NAME [cmake args...] [-- ctest args...]: configure, build, run ctest.
build_and_test() {
  local dir="$1" name="$2"; shift 2
  local cmake_args=() ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  ctest_args=("$@")

  step "Configuring $name ($dir)"
  cmake -S "$ROOT" -B "$dir" "${cmake_args[@]}" || { fail "configure of $name"; return; }
  step "Building $name with $JOBS jobs"
  # Keep going past a broken target, so the tests of everything else still run.
  local keep_going=(-k)
  grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt" && keep_going=(-k 0)
  cmake --build "$dir" -j "$JOBS" -- "${keep_going[@]}" || fail "build of $name"
  step "Testing $name"
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  "${XVFB[@]}" ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 600 "${ctest_args[@]}" \
    || failed_tests "$dir" "$name"
}

build_and_test "$ROOT/build" "main build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The language's portable dispatch (a switch, for compilers without computed goto): only sq,
# run on the conformance scripts, so that configuration keeps compiling and passing.
dir="$ROOT/build-portable"
step "Portable dispatch: building sq ($dir)"
if cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_PORTABLE_DISPATCH=ON \
   && cmake --build "$dir" -j "$JOBS" --target sq; then
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure -R '^squirrel\.conformance\.' || failed_tests "$dir" "portable dispatch"
else
  fail "build of the portable dispatch"
fi

if [ "$ASAN" = 1 ]; then
  # Leaks are reported too; halt on the first error so a failing test is plain to see.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}"
  build_and_test "$ROOT/build-asan" "sanitizer build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON \
    -- -LE fuzz
fi

if [ "$FUZZ" = 1 ]; then
  # Only the *_fuzzer targets: the fuzz build instruments the libraries for libFuzzer, which
  # the ordinary test programs do not link.
  dir="$ROOT/build-fuzz"
  step "Configuring fuzz targets ($dir)"
  if CC=clang CXX=clang++ cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON; then
    mapfile -t fuzzers < <(cmake --build "$dir" --target help | sed -n 's/^\.\.\. \(.*_fuzzer\)$/\1/p')
    step "Building ${#fuzzers[@]} fuzz targets: ${fuzzers[*]}"
    if [ "${#fuzzers[@]}" -gt 0 ]; then
      cmake --build "$dir" -j "$JOBS" --target "${fuzzers[@]}" || fail "build of fuzz targets"
      step "Running the fuzz targets on their seeds"
      rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
      ctest --test-dir "$dir" -j "$JOBS" --output-on-failure -L fuzz || failed_tests "$dir" "fuzz seeds"
      step "Fuzzing every target for its fixed number of inputs, all at once"
      python3 "$ROOT/scripts/fuzz_for.py" "$dir" || fail "fuzzing"
    fi
  else
    fail "configure of fuzz targets"
  fi
fi

echo
if [ "$status" = 0 ]; then
  echo "test.sh: all tests passed"
else
  echo "test.sh: FAILURES (details above):"
  printf '  %s\n' "${failures[@]}"
fi
exit "$status"
