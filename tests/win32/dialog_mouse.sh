#!/usr/bin/env bash
# The dialog by mouse: an arrow steps a scroll bar by one, a click on the
# track by its large change, a dragged thumb sets the value only when it is
# released (its text box stays as it was during the drag), and the Set
# button is clicked. Positions are the controls' twips at 96 dots per inch
# (15 twips a pixel) within the client area, which is the dialog's X window
# when no window manager draws a frame.
source "$(dirname "$0")/lib.sh"
start_xvfb

forget_settings
start_scr /c
pid=$BG_PID
dialog=$(wait_window "$CAPTION" 20) || fail "no dialog"
sleep 0.5

at() { xdotool mousemove --window "$dialog" "$1" "$2"; }
click_at() {
  at "$1" "$2"
  sleep 0.1
  xdotool click 1
  sleep 0.2
}
# Text3's box (3360, 3240, 975 x 270 twips), as a crop of a screenshot.
text3_shot() {
  screenshot "$T_WORK/full.png"
  local x y
  read -r x y < <(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
  convert "$T_WORK/full.png" -crop "65x18+$((x + 224))+$((y + 216))" "$1"
}
same_image() { [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]; }

# HScroll1 (240, 1200, 4095 x 255): 16..289 by 80..97, arrows 17 wide.
click_at 281 88   # right arrow: 100 -> 101
click_at 255 88   # track right of the thumb: 101 -> 111
# HScroll2 (240, 2040): left arrow, 10 -> 9.
click_at 24 144
# HScroll3 (240, 2880): the thumb of 128 in 64..255 sits near x 116.
text3_shot "$T_WORK/before.png"
at 116 200
xdotool mousedown 1
sleep 0.1
for x in 130 150 170 190 200; do
  at "$x" 200
  sleep 0.05
done
sleep 0.3
text3_shot "$T_WORK/dragging.png"
xdotool mouseup 1
sleep 0.3
text3_shot "$T_WORK/released.png"
same_image "$T_WORK/before.png" "$T_WORK/dragging.png" || fail "Text3 changed during the drag"
same_image "$T_WORK/before.png" "$T_WORK/released.png" && fail "Text3 did not follow the released thumb"

# Command1 (240, 3720, 1095 x 375, below any rows after the third): Set
click_at 52 $((260 + $(dialog_rows_below)))
wait_exit "$pid" 10 || fail "Set did not end the program"
((EXIT_STATUS == 0)) || fail "Set ended with status $EXIT_STATUS"
expect_stored Object Object 111
expect_stored Object Per 9
co=$(stored Color Co)
[[ $co =~ ^REG_SZ\ ([0-9]+)$ ]] && ((BASH_REMATCH[1] > 150 && BASH_REMATCH[1] <= 255)) ||
  fail "the dragged thumb stored $co"
echo "ok: arrows, track and thumb by mouse, Set clicked; brightness $co"
