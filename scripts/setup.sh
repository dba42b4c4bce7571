#!/usr/bin/env bash
# Installs everything the build, the demo, the tests, fuzzing and the benchmarks need on a
# fresh Debian 12, as root. Safe to run again: apt-get skips what is already installed.
set -euo pipefail

# One list for the whole project; add a package here, nowhere else.
PACKAGES=(
  # build
  build-essential cmake pkg-config git
  # engine libraries (Xlib for the X error handler; the image tests also write JPEG files
  # with libjpeg itself)
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libx11-dev libjpeg-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0
  libopenal-dev libsndfile1-dev zlib1g-dev rapidjson-dev
  # the built-in font, compiled into the engine
  fonts-dejavu-core
  # tests: GoogleTest, a virtual display and real key presses
  libgtest-dev libgmock-dev googletest xvfb xauth xdotool
  # benchmarks compare against Lua
  lua5.4
  # fuzzing (libFuzzer comes with clang's run-time libraries)
  clang libclang-rt-14-dev
  # helper scripts
  python3
)

if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh: run as root (it installs Debian packages)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# Another apt run may hold the lock for a while; wait for it instead of failing.
APT=(apt-get -y -q -o DPkg::Lock::Timeout=900)

"${APT[@]}" update
missing=()
for package in "${PACKAGES[@]}"; do
  policy="$(apt-cache policy "$package" 2>/dev/null)"
  [[ "$policy" == *"Candidate: "[^\(]* ]] || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup.sh: not available from the configured Debian sources: ${missing[*]}" >&2
  exit 1
fi
"${APT[@]}" install "${PACKAGES[@]}"
echo "setup.sh: all ${#PACKAGES[@]} packages installed"
