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

mkdir -p "$build_dir"
shot=$(cd "$build_dir" && pwd)/screenshot.png
work=$(mktemp -d)
cleanup() {
  if [[ -n ${saver:-} ]]; then kill -9 "$saver" 2>/dev/null || true; fi
  if [[ -n ${xvfb:-} ]]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
source scripts/lib/xvfb.sh
started=yes
xvfb_start "$work" 1280x720 || started=no
xvfb=$XVFB_PID
if [[ $started == no ]]; then
  echo "The virtual X server did not start: $(cat "$work/xvfb.log")" >&2
  exit 1
fi
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=${XDG_CONFIG_HOME:-$HOME/.config}
"$build_dir/vemu" "$@" &
saver=$!
sleep 4
if ! kill -0 "$saver" 2>/dev/null; then
  status=0
  wait "$saver" || status=$?
  saver=
  echo "Vemu ended by itself (status $status) before the screenshot; nothing to show." >&2
  exit 1
fi
import -window root "$shot"
# Then it ends as a user would end it: the saver on a key press, the dialog
# with its Cancel button (取り消し), which stores nothing. Its centre within
# the dialog's client area at 96 dpi, from the dialog's table (Command2).
cancel=(152 260)
dialog=$(xdotool search --onlyvisible --name '^スクリーンセーバー　Vemu　設定画面$' 2>/dev/null | head -n1 || true)
if [[ -n $(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null) ]]; then
  shown="the saver ran"
  ended="then a key press ended it."
  not_ended="it did not end on a key press, so it was stopped."
  xdotool key --clearmodifiers space 2>/dev/null || true
elif [[ -n $dialog ]]; then
  shown="the settings dialog was open"
  ended="then its Cancel button closed it, storing nothing."
  not_ended="its Cancel button did not close it, so it was stopped."
  xdotool mousemove --window "$dialog" "${cancel[@]}" click 1 2>/dev/null || true
else
  shown="Vemu ran" ended=
  not_ended="it showed neither the saver nor the dialog, so it was stopped."
fi
for _ in $(seq 40); do kill -0 "$saver" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$saver" 2>/dev/null || [[ -z ${ended:-} ]]; then
  ended=$not_ended
else
  wait "$saver" 2>/dev/null || true
  saver=
fi
echo "No display here, so $shown for 4 seconds in a virtual X server; $ended"
echo "Screenshot: $shot"
