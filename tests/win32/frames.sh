# shellcheck shell=bash
# Sourced by the tests that compare what vemu.scr shows under Wine with the
# Linux vemu-render's frames (the saver is never seeded, so its k-th frame is
# the tool's k-th at the same size and settings). Needs lib.sh, and sets:
#   FRAMES_RENDER    the Linux vemu-render
#   FRAMES_SIZE      the screen's size, WxH
#   FRAMES_SETTINGS  the saver's settings as vemu-render options (an array)

# pixel_sum IMAGE: the checksum of its pixels as 8-bit RGB, whatever its format.
pixel_sum() {
  convert "$1" -depth 8 rgb:- | md5sum | cut -d' ' -f1
}

# The frames rendered so far, one checksum a line ("k sum") in the order of
# k, made as needed. A file, not a variable: frame_of runs in a subshell.
FRAMES_SUMS=$T_WORK/frames.txt
: >"$FRAMES_SUMS"

# frame_of CAPTURE FROM TO: the first frame k in FROM..TO whose image the
# capture is, or nothing; renders frames only as far as it has to look.
frame_of() {
  local sum k rendered
  sum=$(pixel_sum "$1")
  rendered=$(wc -l <"$FRAMES_SUMS")
  k=$(awk -v s="$sum" -v a="$2" -v b="$3" '$2 == s && $1 >= a && $1 <= b { print $1; exit }' \
    "$FRAMES_SUMS")
  while [[ -z $k ]] && ((rendered < $3)); do
    rendered=$((rendered + 1))
    "$FRAMES_RENDER" --size "$FRAMES_SIZE" --frames "$rendered" "${FRAMES_SETTINGS[@]}" \
      --png "$T_WORK/frame.png" || fail "vemu-render failed at frame $rendered"
    echo "$rendered $(pixel_sum "$T_WORK/frame.png")" >>"$FRAMES_SUMS"
    ((rendered >= $2)) && [[ $(tail -n1 "$FRAMES_SUMS" | cut -d' ' -f2) == "$sum" ]] && k=$rendered
  done
  echo "$k"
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
