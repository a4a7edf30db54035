#!/usr/bin/env bash
# Sets up, builds and starts the saver. Arguments go to vemu ("/c" opens the
# settings dialog). With no display at all, the saver runs for a few seconds
# in a virtual X server and a screenshot of it is saved instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
build_dir=${VEMU_BUILD_DIR:-build}

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$build_dir/vemu" "$@"
fi

shot=$PWD/$build_dir/screenshot.png
work=$(mktemp -d)
cleanup() {
  [[ -n ${saver:-} ]] && kill "$saver" 2>/dev/null || true
  [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=${XDG_CONFIG_HOME:-$HOME/.config}
"$build_dir/vemu" "$@" &
saver=$!
sleep 4
import -window root "$shot"
xdotool key --clearmodifiers space 2>/dev/null || true
wait "$saver" 2>/dev/null || true
saver=
echo "No display here, so Vemu ran for 4 seconds in a virtual X server."
echo "Screenshot: $shot"
