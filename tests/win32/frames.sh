# shellcheck shell=bash
# Sourced by the tests that compare what vemu.scr shows under Wine with the
# Linux vemu-render's frames (the saver is never seeded, so its k-th frame is
# the tool's k-th at the same size and settings). Needs lib.sh, and sets:
#   FRAMES_RENDER    the Linux vemu-render
#   FRAMES_CAPTURE   the Linux vemu-test-capture (its --sum checksums a picture)
#   FRAMES_SIZE      the screen's size, WxH
#   FRAMES_SETTINGS  the saver's settings as vemu-render options (an array)

source "$(dirname "${BASH_SOURCE[0]}")/../support/frame_sums.sh"

# frame_of CAPTURE FROM TO: the first frame k in FROM..TO whose image the
# capture is, or nothing.
frame_of() {
  local sum
  SUMS_RENDER=$FRAMES_RENDER SUMS_CAPTURE=$FRAMES_CAPTURE SUMS_SETTINGS=("${FRAMES_SETTINGS[@]}")
  sum=$(image_sum "$1") || fail "no checksum of the capture $1"
  frame_match "$FRAMES_SIZE" "$2" "$3" "$sum" || fail "no checksums of vemu-render's frames"
}

# capture_frame NAME FROM TO: captures the screen until a capture is a whole
# frame in FROM..TO (a capture taken while Wine sends a frame may hold parts
# of two); prints k. The captures are $T_WORK/NAME-i.png, the whole frame's
# also $T_WORK/NAME.png.
capture_frame() {
  local i k
  for i in 1 2 3 4 5; do
    screenshot "$T_WORK/$1-$i.png"
    k=$(frame_of "$T_WORK/$1-$i.png" "$2" "$3")
    if [[ -n $k ]]; then
      cp "$T_WORK/$1-$i.png" "$T_WORK/$1.png"
      echo "$k"
      return 0
    fi
    sleep 0.3
  done
  return 1
}
