#!/usr/bin/env bash
# Builds the web page with Debian's emscripten in build-web/ and publishes it
# into build-web/site/: the saver's core in WebAssembly (vemu.js, vemu.wasm)
# beside index.html, page.js, page.css, the web app manifest, its icons, the
# favicon and the service worker sw.js (the icons drawn by
# tools/icon/make_icon.py), and nothing else. Serve that folder with any
# static file server, for example
#   python3 -m http.server --bind 127.0.0.1 --directory build-web/site 8000
# and open http://127.0.0.1:8000/ (or .../?run to start at once).
#   scripts/build-web.sh tests   also the core's unit tests, to run under node
# Needs the packages emscripten, node-acorn, cmake and ninja-build; as root,
# missing ones are installed. Prints the folder to publish as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/packages.sh
source scripts/lib/build-tree.sh
needs build-web cmake ninja-build emscripten node-acorn

# Debian's emscripten runs its JavaScript tools with the node on the PATH,
# which finds Debian's own modules (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Emscripten keeps its compiled system libraries in a cache; one of our own
# where Debian's is not writable (not root).
if [[ ! -w /usr/share/emscripten/cache ]]; then
  export EM_CACHE=${EM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vemu-emscripten}
fi

build_dir=${VEMU_WEB_BUILD_DIR:-build-web}
targets=(vemu_site)
if [[ ${1:-} == tests ]]; then
  # The core's unit tests under node, against GoogleTest's sources.
  needs build-web googletest
  targets+=(vemu_web_tests)
  emcmake cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVEMU_WITH_QT=OFF -DVEMU_BUILD_TESTS=ON -DVEMU_BUILD_BENCH=OFF >/dev/null
elif ! configured "$build_dir"; then
  emcmake cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVEMU_WITH_QT=OFF -DVEMU_BUILD_TESTS=OFF -DVEMU_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build_dir" --target "${targets[@]}" >&2
echo "$build_dir/site"
