#!/usr/bin/env bash
# Builds the native Windows screen saver build-win/vemu.scr with Debian's
# mingw-w64 cross compiler: one statically linked program, nothing beside it;
# and its per-user installer build-win/vemu-setup-VERSION.exe with makensis.
#   scripts/build-win.sh          vemu.scr, the installer (and the trace tool
#                                 vemu-render.exe)
#   scripts/build-win.sh tests    also the cross-compiled tests
# Needs the packages g++-mingw-w64-x86-64-posix, nsis, cmake and ninja-build
# (and googletest for the tests); as root, missing ones are installed.
set -euo pipefail
cd "$(dirname "$0")/.."

needed=(cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  nsis)
[[ ${1:-} == tests ]] && needed+=(googletest)
source scripts/lib/packages.sh
source scripts/lib/build-tree.sh
needs build-win "${needed[@]}"

build_dir=${VEMU_WIN_BUILD_DIR:-build-win}
# -O2 as in the Linux build (GCC 12 warns falsely about string copies at -O3).
if ! configured "$build_dir"; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DVEMU_WITH_QT=OFF -DVEMU_BUILD_BENCH=OFF -DVEMU_BUILD_TESTS=ON >/dev/null
fi
targets=(vemu_scr vemu_setup vemu-render)
[[ ${1:-} == tests ]] && targets+=(vemu_win32_tests)
cmake --build "$build_dir" --target "${targets[@]}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
echo "built $build_dir/vemu.scr"
echo "built $build_dir/vemu-setup-$version.exe"
