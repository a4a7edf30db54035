#!/usr/bin/env bash
# Installs what Vemu needs from Debian's packages, configures and builds.
#   scripts/setup.sh run    packages to build and run the saver
#   scripts/setup.sh test   those plus everything the test suite uses
# As root the missing packages are installed with apt-get; otherwise the exact
# apt-get line is printed and the script stops, changing nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

purpose=${1:-run}

run_packages=(
  cmake g++ ninja-build pkgconf
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev
  libwayland-dev libwayland-bin wayland-protocols librust-wayland-protocols-dev
  xvfb xdotool x11-utils xauth imagemagick
  fonts-ipafont-gothic
  libxcb-screensaver0-dev libxcb-dpms0-dev plasma-wayland-protocols
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  procps psmisc
)
# Further test tools are added below by the parts of the suite that need them.
if [[ -f scripts/test-packages.txt ]]; then
  mapfile -t extra < <(grep -v -E '^\s*(#|$)' scripts/test-packages.txt)
  test_packages+=("${extra[@]}")
fi

wanted=("${run_packages[@]}")
[[ $purpose == test ]] && wanted+=("${test_packages[@]}")

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Vemu needs these Debian packages. Install them, then run this again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build_dir=${VEMU_BUILD_DIR:-build}
if [[ ! -f $build_dir/CMakeCache.txt ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [[ $purpose == test ]]; then
  cmake --build "$build_dir" --parallel
else
  cmake --build "$build_dir" --parallel --target vemu vemu-render
fi
