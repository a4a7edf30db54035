#!/usr/bin/env bash
# What vemu.scr shows under Wine is the surface's image exactly, although a
# frame sends only the rectangles that changed: a capture of the screen equals
# one of the frames vemu-render draws at the same size and settings (the saver
# is never seeded, so its k-th frame is the tool's k-th). After another window
# has covered part of Form1 and gone, the repaint of the uncovered part again
# gives a whole frame.
#   saver_pixels.sh path/to/vemu.scr path/to/linux/vemu-render path/to/linux/vemu-test-capture
source "$(dirname "$0")/lib.sh"
usage="usage: $0 vemu.scr linux-vemu-render linux-vemu-test-capture"
render=${VEMU_LINUX_RENDER:-${2:?$usage}}
capture=${3:?$usage}
[[ -x $render ]] || fail "no Linux render tool at $render"
[[ -x $capture ]] || fail "no Linux capture helper at $capture"
source "$(dirname "$0")/frames.sh"
FRAMES_RENDER=$render
FRAMES_CAPTURE=$capture
FRAMES_SIZE=640x480
FRAMES_SETTINGS=(--drops 200 --fineness 40 --brightness 255)
start_xvfb "$FRAMES_SIZE"

forget_settings
store Object Object 200
store Object Per 40
store Color Co 255
start_scr /s
id=$(wait_window Form1 20) || fail "no Form1"
# Long enough for a screen full of drops and ripples, so that stale pixels
# anywhere would show.
sleep 3
first=$(capture_frame running 1 400) ||
  fail "the screen is none of frames 1 to 400 (first capture $T_WORK/running-1.png)"
((first > 10)) || fail "frame $first: the saver had hardly begun"
echo "screen = frame $first"

# Another window over a part of Form1, then gone: the part it uncovers is
# painted from the image again.
start_bg xmessage -geometry 300x200+50+40 -center "over Form1"
cover_pid=$BG_PID
wait_window xmessage 10 >/dev/null || fail "no covering window"
sleep 0.5
kill "$cover_pid"
wait "$cover_pid" 2>/dev/null || true
second=$(capture_frame uncovered "$first" 800) ||
  fail "after the uncovering, the screen is none of frames $first to 800"
((second > first)) || fail "frame $second after frame $first: the saver stopped"
echo "after uncovering: screen = frame $second"
echo "ok: the screen is the surface's image, frames $first and $second"
