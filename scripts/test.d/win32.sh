#!/usr/bin/env bash
# The Windows stage: builds vemu.scr and its tests with mingw-w64 and runs
# them under Wine in a temporary prefix: the core's unit tests, the shells'
# own tests, vemu.scr driven in a virtual X server, and the Windows trace
# against the Linux one. Installs nothing (the packages are in
# scripts/test-packages.txt); ends with one summary line.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

linux_build=${VEMU_BUILD_DIR:-build}
win_build=${VEMU_WIN_BUILD_DIR:-build-win}
export VEMU_WIN_BUILD_DIR=$win_build

summary() {
  echo "win32: $1 ($((SECONDS - started)) s)"
}

work=$(mktemp -d /tmp/vemu-wine.XXXXXX)
export VEMU_WINEPREFIX=$work/prefix WINEPREFIX=$work/prefix
cleanup() {
  WINEPREFIX=$VEMU_WINEPREFIX wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if ! VEMU_INSTALL=no scripts/build-win.sh tests >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log" >&2
  summary "FAILED: the Windows build did not succeed"
  exit 1
fi

# The Linux tool the traces are compared with; the main build makes it.
if [[ ! -x $linux_build/vemu-render ]] &&
  ! cmake --build "$linux_build" --target vemu-render >"$work/linux.log" 2>&1; then
  summary "FAILED: no Linux vemu-render in $linux_build to compare traces with"
  exit 1
fi
export VEMU_LINUX_RENDER=$PWD/$linux_build/vemu-render

# The unit tests need no display; the process tests bring their own.
unset DISPLAY
if ! bash tests/win32/prepare_prefix.sh; then
  summary "FAILED: no Wine prefix"
  exit 1
fi

# Wine itself now and then fails to start a program or to end one cleanly
# (a loader assertion, a tool that prints nothing and returns 1), whatever
# the program. A failed test therefore runs once more; a test that fails
# twice fails the stage, and one that passed only on its second run is named
# with what its first run printed.
if ctest --test-dir "$win_build" --output-on-failure --parallel "$(nproc)" --timeout 180 \
  --repeat until-pass:2 >"$work/ctest.log" 2>&1; then
  result=$(grep -E 'tests passed' "$work/ctest.log" | tail -n1)
  grep -E '^ *[0-9]+/[0-9]+ Test' "$work/ctest.log" || true
  retried=$(awk '/^ *([0-9]+\/[0-9]+ )?Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception)/ { show = 1 }
                 /^ *Start +[0-9]+:/ { show = 0 }
                 show' "$work/ctest.log")
  if [[ -n $retried ]]; then
    echo "win32: passed only on a second run; the first printed:"
    echo "$retried"
    result+=", $(grep -cE '\*\*\*(Failed|Timeout|Exception)' <<<"$retried") on a second run"
  fi
  summary "ok, $result"
else
  cat "$work/ctest.log"
  summary "FAILED: $(grep -E 'tests passed' "$work/ctest.log" | tail -n1)"
  exit 1
fi
