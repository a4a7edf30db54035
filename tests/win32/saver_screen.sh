#!/usr/bin/env bash
# Form1 covers the screen as a top-most window without a task-bar entry and
# shows blue-green drops and ripples on black; the brightness set in the
# dialog bounds the colours at the next start.
source "$(dirname "$0")/lib.sh"
start_xvfb 800x600

# Per-channel statistics of a screenshot: "pixels lit max_red max_green
# max_blue" where lit counts the pixels that are not black.
colour_stats() {
  convert "$1" -depth 8 txt:- | awk -F'[(),]+' 'NR > 1 {
      n++; r = $3 + 0; g = $4 + 0; b = $5 + 0
      if (r + g + b > 0) lit++
      if (r > mr) mr = r; if (g > mg) mg = g; if (b > mb) mb = b
    } END { print n, lit + 0, mr + 0, mg + 0, mb + 0 }'
}

run_and_capture() {
  start_scr /s
  local pid=$BG_PID id
  id=$(wait_window Form1 20) || fail "no Form1"
  sleep 2.5
  screenshot "$1"
  GEOMETRY=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}')
  STATE=$(xprop -id "$id" _NET_WM_STATE)
  kill -9 "$pid"
  wait_exit "$pid" 5 || true
}

forget_settings
run_and_capture "$T_WORK/default.png"
[[ $GEOMETRY == 800x600+0+0 ]] || fail "Form1 covers $GEOMETRY, not the screen"
[[ $STATE == *_NET_WM_STATE_ABOVE* ]] || fail "Form1 is not kept above: $STATE"
[[ $STATE == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "Form1 is in the task bar: $STATE"

read -r n lit red green blue < <(colour_stats "$T_WORK/default.png")
((n == 800 * 600)) || fail "screenshot has $n pixels"
((lit > 200)) || fail "only $lit lit pixels: no drops and ripples"
((lit < n / 10)) || fail "$lit lit pixels: the screen is not black behind the scene"
((red == 0)) || fail "red $red in the picture; the scene has none"
((blue > 64 && blue <= 128)) || fail "brightest blue $blue with the default brightness 128"
((green > 0 && green <= 64)) || fail "brightest green $green with the default brightness"

# The darkest brightness, set in the dialog: the next saver start uses it,
# and every colour stays below it.
start_scr /c
dialog_pid=$BG_PID
dialog=$(wait_window "$CAPTION" 20) || fail "no dialog"
point_at "$dialog"
# Focus from HScroll1 to Text3 is eight steps on; Set is four back from there.
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab End shift+Home BackSpace
xdotool type --delay 30 64
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab space
wait_exit "$dialog_pid" 10 || fail "Set did not end the dialog"
expect_stored Color Co 64
run_and_capture "$T_WORK/dim.png"
read -r n lit red green blue < <(colour_stats "$T_WORK/dim.png")
((lit > 200)) || fail "dim: only $lit lit pixels"
((red == 0 && blue > 0 && blue <= 64 && green <= 32)) ||
  fail "dim: colours up to ($red, $green, $blue) with brightness 64"
echo "ok: Form1 covers the screen with blue-green drops and ripples"
