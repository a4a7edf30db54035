#!/usr/bin/env bash
# A change of resolution while the saver runs: Form1 follows the new screen
# at once, and the frames after it are drawn at the new size. The saver runs
# in a Wine desktop of 800x600 inside a larger Xvfb; a helper changes the
# resolution as the display settings would (in the same desktop), and Wine
# resizes the desktop and tells every window (WM_DISPLAYCHANGE).
#   saver_display_change.sh VEMU_SCR DISPLAY_MODE_HELPER
source "$(dirname "$0")/lib.sh"
MODE=$2
start_xvfb 1280x1024

# form1_geometry: Form1's size and place on the X screen, as WxH+X+Y.
form1_geometry() {
  local id
  id=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n1) || return 1
  [[ -n $id ]] || return 1
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}'
}
# wait_form1 WxH: waits until Form1 has that size.
wait_form1() {
  local _ got=
  for _ in $(seq 150); do
    got=$(form1_geometry || true)
    [[ ${got%%+*} == "$1" ]] && return 0
    sleep 0.1
  done
  echo "Form1 is ${got:-not there}, not $1" >&2
  return 1
}

forget_settings
start_bg wine explorer /desktop=vemu,800x600 "$SCR" /s
pid=$BG_PID
wait_form1 800x600 || fail "Form1 does not cover the 800x600 desktop"
sleep 1

answer=$(wine explorer /desktop=vemu,800x600 "$MODE" 1024 768 2>"$T_WORK/mode.err") ||
  fail "the resolution did not change: $(cat "$T_WORK/mode.err")"
[[ $answer == 1024x768* ]] || fail "the system reports $answer after the change to 1024x768"
wait_form1 1024x768 || fail "Form1 did not follow the change to 1024x768"
geometry=$(form1_geometry)
x=${geometry#*+}
x=${x%+*}
y=${geometry##*+}

# Drawing reaches the part of the screen the change added.
lit=0
for _ in $(seq 40); do
  screenshot "$T_WORK/after.png"
  lit=$(convert "$T_WORK/after.png" -crop "224x768+$((x + 800))+$y" +repage -threshold 0 \
    -format '%[fx:int(mean*w*h)]' info:)
  ((lit > 0)) && break
  sleep 0.1
done
((lit > 0)) || fail "nothing is drawn beyond the old width after the change"
kill -9 "$pid" 2>/dev/null || true
echo "ok: Form1 followed the change to 1024x768 and draws at the new size"
