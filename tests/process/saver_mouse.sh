#!/usr/bin/env bash
# Any mouse button ends the saver at once with status 0; moving the mouse and
# the wheel do not.
source "$(dirname "$0")/lib.sh"
VEMU=$1
start_xvfb

for button in 1 2 3; do
  start_saver
  xdotool mousemove 10 10 sleep 0.1 mousemove 790 590
  expect_saver_kept "moving the mouse (before button $button)"
  xdotool click "$button"
  expect_saver_ended "mouse button $button"
done

# The wheel (buttons 4 to 7 on X) is not a mouse button press here.
start_saver
xdotool click 4 click 5 click 6 click 7
expect_saver_kept "the wheel"
xdotool click 1
expect_saver_ended "mouse button 1 after the wheel"
echo "ok"
