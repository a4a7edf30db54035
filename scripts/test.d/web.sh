#!/usr/bin/env bash
# The web stage: builds the page with emscripten (build-web/, the page
# published in build-web/site/), runs the core's unit tests compiled to
# WebAssembly under node, and checks the page in headless Chromium served by
# a plain static server on 127.0.0.1: the canvas and the screen against
# vemu-render's frames (stored settings, settings in the address, device
# pixel ratio 2), the pacing, the form's load, rules and buttons with
# localStorage read back, its accessibility tree, focus, Tab order and scroll
# bar steps (tests/dialog's shared table), the keys that start and the inputs
# that end a run, the manifest and icons, a reload with the server stopped
# (the service worker), and a new build served over an older one kept by the
# worker or by the browser's cache. Installs nothing (the packages are in
# scripts/test-packages.txt); ends with one summary line.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

linux_build=${VEMU_BUILD_DIR:-build}
summary() {
  echo "web: $1 ($((SECONDS - started)) s)"
}

work=$(mktemp -d /tmp/vemu-web.XXXXXX)
trap 'rm -rf "$work"' EXIT

if ! site=$(VEMU_INSTALL=no scripts/build-web.sh tests 2>"$work/build.log" | tail -n1) ||
  [[ ! -f $site/index.html ]]; then
  tail -n 30 "$work/build.log" >&2
  summary "FAILED: the page did not build"
  exit 1
fi
web_build=$(dirname "$site")

# The Linux tool the pictures are compared with; the main build makes it.
if [[ ! -x $linux_build/vemu-render ]] &&
  ! cmake --build "$linux_build" --target vemu-render >"$work/linux.log" 2>&1; then
  summary "FAILED: no Linux vemu-render in $linux_build to compare pictures with"
  exit 1
fi

# The core's unit tests, compiled to WebAssembly, under node.
if ctest --test-dir "$web_build" --output-on-failure --parallel "$(nproc)" --timeout 300 \
  >"$work/ctest.log" 2>&1; then
  grep -E '^ *[0-9]+/[0-9]+ Test' "$work/ctest.log" || true
else
  grep -E '^ *[0-9]+/[0-9]+ Test|\[  FAILED|Failure|Expected|Which is|Value of' "$work/ctest.log" | head -n 60
  summary "FAILED: $(grep -E 'tests passed' "$work/ctest.log" | tail -n1)"
  exit 1
fi

if VEMU_WEB_DIR=$site VEMU_RENDER=$linux_build/vemu-render \
  python3 tests/web/page_test.py >"$work/test.log" 2>&1; then
  grep -E ' \.\.\. ' "$work/test.log" || true
  summary "ok, $(grep -E 'tests passed' "$work/ctest.log" | tail -n1); in Chromium: $(grep -E '^Ran ' "$work/test.log")"
else
  cat "$work/test.log"
  summary "FAILED: $(grep -E '^(Ran |FAILED)' "$work/test.log" | tr '\n' ' ')"
  exit 1
fi
