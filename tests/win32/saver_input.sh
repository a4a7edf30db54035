#!/usr/bin/env bash
# Moving the mouse leaves the saver running; a key (a system key too) or a
# mouse button ends it at once with status 0.
source "$(dirname "$0")/lib.sh"
start_xvfb
forget_settings

for input in "key a" "key alt" "key shift+F10" "click 1" "click 3"; do
  start_scr /s
  pid=$BG_PID
  wait_window Form1 20 >/dev/null || fail "no Form1 for '$input'"
  sleep 0.3
  xdotool mousemove 100 100
  sleep 0.1
  xdotool mousemove 500 400
  sleep 0.5
  still_running "$pid" || fail "a mouse move ended the saver"
  # shellcheck disable=SC2086
  xdotool $input
  wait_exit "$pid" 5 || fail "'$input' did not end the saver"
  ((EXIT_STATUS == 0)) || fail "'$input' ended the saver with status $EXIT_STATUS"
done
echo "ok: keys and buttons end the saver, mouse moves do not"
