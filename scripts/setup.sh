#!/usr/bin/env bash
# Installs what Vemu needs from Debian's packages, configures and builds.
#   scripts/setup.sh run    packages to build and run the saver; builds it
#   scripts/setup.sh test   those plus everything the test suite uses; builds
#                           everything, the tests and benchmarks too
# As root the missing packages are installed with apt-get; otherwise the exact
# line to install them is printed and the script stops, changing nothing.
# A build tree set up for the tests stays so when the saver alone is built
# in it later.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/build-tree.sh

purpose=${1:-run}

run_packages=(
  cmake g++ ninja-build pkgconf
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev
  libwayland-dev libwayland-bin wayland-protocols librust-wayland-protocols-dev
  xvfb xdotool x11-utils xauth imagemagick
  fonts-ipafont-gothic
  libxcb-screensaver0-dev libxcb-dpms0-dev plasma-wayland-protocols
)
# What the tests' and benchmarks' build needs, then the tools they run.
test_build_packages=(libgtest-dev libgmock-dev libbenchmark-dev)
test_packages=(
  "${test_build_packages[@]}"
  procps psmisc
)
# Further test tools are added below by the parts of the suite that need them.
if [[ -f scripts/test-packages.txt ]]; then
  mapfile -t extra < <(grep -v -E '^\s*(#|$)' scripts/test-packages.txt)
  test_packages+=("${extra[@]}")
fi

wanted=("${run_packages[@]}")
if [[ $purpose == test ]]; then
  wanted+=("${test_packages[@]}")
  options=(-DVEMU_BUILD_TESTS=ON -DVEMU_BUILD_BENCH=ON)
elif [[ -n $(missing_packages "${test_build_packages[@]}") ]]; then
  # A tree that asks for the tests without their packages (an earlier
  # configure that stopped for want of them) could never be configured.
  options=(-DVEMU_BUILD_TESTS=OFF -DVEMU_BUILD_BENCH=OFF)
else
  # Whatever the tree has: once set up for the tests it stays so.
  options=()
fi
needs Vemu "${wanted[@]}"

build_dir=${VEMU_BUILD_DIR:-build}
if ! configured "$build_dir" "${options[@]}"; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
fi
if [[ $purpose == test ]]; then
  cmake --build "$build_dir" --parallel
else
  cmake --build "$build_dir" --parallel --target vemu vemu-render
fi
