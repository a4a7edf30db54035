#!/usr/bin/env bash
# Full screen the saver keeps the keyboard and stays in front: a window
# mapped after it, which takes the focus, neither shows over it nor gets the
# keys; any key still ends the saver, moving the mouse still does not. With
# a window manager (openbox) and without one; and with another client holding
# the keyboard and the pointer for the saver's first second, or for its first
# five (far longer than the quick retries last).
#   saver_in_front.sh VEMU GRAB_HELPER
source "$(dirname "$0")/lib.sh"
VEMU=$1
GRAB=$2

# Each case: the window manager (openbox or none), then how long another
# client holds a grab as the saver starts, in milliseconds (0: none).
cases=(
  "none 0"
  "openbox 0"
  "none 1000"
  "openbox 1000"
  "none 5000"
  "openbox 5000"
)

for c in "${cases[@]}"; do
  wm=${c% *}
  held_ms=${c#* }
  what="$wm window manager, grab held $held_ms ms"
  start_xvfb
  [[ $wm == openbox ]] && start_wm

  if [[ $held_ms -gt 0 ]]; then
    start_bg "$GRAB" "$held_ms" >"$T_WORK/held"
    for _ in $(seq 100); do [[ -s $T_WORK/held ]] && break; sleep 0.05; done
    [[ $(cat "$T_WORK/held") == held ]] || fail "$what: the other client could not grab"
  fi
  start_saver
  # Past the other client's grab, and the saver's retries.
  sleep "$(awk -v ms="$held_ms" 'BEGIN {print ms / 1000 + 0.5}')"

  # A window mapped after the saver, given the focus.
  start_bg xmessage -geometry 300x100+100+100 -name vemu-other "another window"
  other=$(wait_window vemu-other 10) || fail "$what: xmessage did not appear"
  sleep 0.5
  xdotool windowfocus "$other" 2>/dev/null || true
  sleep 0.3
  focus=$(xdotool getwindowfocus 2>/dev/null || echo none)
  [[ $focus != "$SAVER_WINDOW" ]] || fail "$what: the saver kept the focus; nothing is tested"

  # The saver never draws red: red on the screen is the other window.
  screenshot "$T_WORK/front.png"
  red=$(convert "$T_WORK/front.png" -format '%[fx:int(255*maxima.r)]' info:)
  [[ $red -eq 0 ]] || fail "$what: the window mapped later shows over the saver"

  xdotool mousemove 400 300 sleep 0.1 mousemove 150 150 sleep 0.1 mousemove 700 500
  expect_saver_kept "$what: moving the mouse"
  xdotool key a
  expect_saver_ended "$what: a key with the focus on another window"
  echo "$what: kept in front, ended by a key"
done
echo "ok"
