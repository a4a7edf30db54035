#!/usr/bin/env bash
# One core, one set of pixels: the Windows build's trace of the scene equals
# the Linux build's byte for byte, at several sizes and settings.
#   trace_test.sh path/to/vemu-render.exe path/to/linux/vemu-render
# VEMU_LINUX_RENDER, when set, names the Linux tool instead.
set -euo pipefail
win_render=${1:?usage: $0 vemu-render.exe linux-vemu-render}
linux_render=${VEMU_LINUX_RENDER:-${2:?usage: $0 vemu-render.exe linux-vemu-render}}
[[ -x $linux_render ]] || { echo "FAIL: no Linux render tool at $linux_render" >&2; exit 1; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[[ -n ${VEMU_WINEPREFIX:-} ]] && export WINEPREFIX=$VEMU_WINEPREFIX

work=$(mktemp -d /tmp/vemu-trace.XXXXXX)
trap 'rm -rf "$work"' EXIT

cases=(
  "--size 800x600 --frames 300"
  "--size 1920x1080 --frames 200 --drops 200 --fineness 40 --brightness 255"
  "--size 321x199 --frames 150 --drops 50 --fineness 3 --brightness 64"
  "--size 1x1 --frames 60 --drops 137 --fineness 17 --brightness 200"
)
for args in "${cases[@]}"; do
  # shellcheck disable=SC2086
  "$linux_render" $args --trace >"$work/linux.trace"
  # shellcheck disable=SC2086
  wine "$win_render" $args --trace >"$work/windows.trace"
  [[ -s $work/linux.trace ]] || { echo "FAIL: empty Linux trace for $args" >&2; exit 1; }
  if ! cmp "$work/linux.trace" "$work/windows.trace"; then
    diff <(head -c 20000000 "$work/linux.trace") <(head -c 20000000 "$work/windows.trace") | head -5 >&2
    echo "FAIL: the traces differ for $args" >&2
    exit 1
  fi
  echo "same trace ($(wc -c <"$work/linux.trace") bytes): $args"
done
echo "ok: Windows and Linux traces are identical"
