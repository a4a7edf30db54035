#!/usr/bin/env bash
# On a scaled screen (QT_SCALE_FACTOR=2) the picture is drawn in device
# pixels and shown one to one: Form1 covers the whole screen, the scene uses
# the device height (so drops and ripples reach the lower half and the right
# side, not only the top-left quarter a logical-size image would fill), and
# every line is one device pixel wide. The same holds inside a host's window.
#   hidpi.sh VEMU HOST_HELPER
source "$(dirname "$0")/lib.sh"
VEMU=$1
HOST=$2
start_xvfb 800x600
export QT_SCALE_FACTOR=2

# lit FILE WxH+X+Y: 1 when any pixel of the area is lit, else 0.
lit() {
  convert "$1" -crop "$2" +repage -format '%[fx:maxima>0]' info:
}

# doubled FILE WxH+X+Y: the share of lit pixels of the area whose right-hand
# neighbour is lit too. Upscaled one-pixel lines are two pixels wide and
# give about one half; vertical streaks drawn one to one give next to none.
doubled() {
  convert "$1" -crop "$2" +repage -colorspace Gray -threshold 0 "$T_WORK/mask.png"
  convert "$T_WORK/mask.png" \( +clone -roll -1+0 \) -compose Multiply -composite \
    "$T_WORK/pairs.png"
  local lit pairs
  lit=$(convert "$T_WORK/mask.png" -format '%[fx:mean*w*h]' info:)
  pairs=$(convert "$T_WORK/pairs.png" -format '%[fx:mean*w*h]' info:)
  awk -v l="$lit" -v p="$pairs" 'BEGIN { printf "%.3f", (l > 0 ? p / l : 1) }'
}

start_saver
[[ $(window_geometry "$SAVER_WINDOW") == "800x600+0+0" ]] ||
  fail "Form1 is $(window_geometry "$SAVER_WINDOW"), not the whole 800x600 screen"

# Ripples lie below the middle of the device height, across the width.
reached=0
for _ in $(seq 50); do
  screenshot "$T_WORK/shot.png"
  if [[ $(lit "$T_WORK/shot.png" 400x300+0+300) == 1 &&
    $(lit "$T_WORK/shot.png" 400x300+400+300) == 1 &&
    $(lit "$T_WORK/shot.png" 400x300+400+0) == 1 ]]; then
    reached=1
    break
  fi
  sleep 0.1
done
[[ $reached -eq 1 ]] || fail "the drawing does not reach the lower half and the right side"
# Above the ground only vertical streaks are drawn.
share=$(doubled "$T_WORK/shot.png" 800x280+0+0)
echo "streak pixels with a lit right-hand neighbour: $share"
awk -v s="$share" 'BEGIN { exit !(s < 0.2) }' || fail "lines are wider than one device pixel"
xdotool key a
expect_saver_ended "a key"

# Inside a host's window of an odd device size: covered to the last pixel.
out=$T_WORK/host.id
start_bg "$HOST" 401 301 100 50 >"$out"
for _ in $(seq 100); do
  [[ -s $out ]] && break
  sleep 0.05
done
start_bg "$VEMU" --window-id "$(cat "$out")"
saver=$BG_PID
covered=0
for _ in $(seq 50); do
  screenshot "$T_WORK/host.png"
  magenta=$(convert "$T_WORK/host.png" -crop 401x301+100+50 +repage -fill black +opaque '#ff00ff' \
    -format '%[fx:maxima>0]' info:)
  if [[ $magenta == 0 && $(lit "$T_WORK/host.png" 401x301+100+50) == 1 ]]; then
    covered=1
    break
  fi
  sleep 0.1
done
[[ $covered -eq 1 ]] || fail "the host's window is not wholly covered on a scaled screen"
kill -TERM "$saver"
wait_exit "$saver" 2 && [[ $EXIT_STATUS -eq $((128 + 15)) ]] || fail "SIGTERM did not end the saver by that signal"
echo "ok"
