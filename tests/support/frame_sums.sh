# shellcheck shell=bash
# Sourced by the tests that find a screen capture among vemu-render's frames
# (the saver is never seeded, so its k-th frame is the tool's k-th at the same
# size and settings). One `vemu-render --sums` run gives the checksums of all
# frames up to the last one a test looks at, instead of one run a frame, each
# from the first frame again. Needs lib.sh (fail, T_WORK). Set:
#   SUMS_RENDER    vemu-render
#   SUMS_CAPTURE   vemu-test-capture, whose --sum is the same checksum of a picture
#   SUMS_SETTINGS  the saver's settings as vemu-render options (an array)

# frame_sums SIZE LAST: a file of the frames' checksums at SIZE, "k sum" a line
# for k = 1 to LAST at least. Made once a size and kept (a file, not a
# variable, since the lookups run in subshells); a later look past its end
# makes it again, as far as that look needs.
frame_sums() {
  local file=$T_WORK/frame-sums-$1.txt have=0
  [[ -f $file ]] && have=$(wc -l <"$file")
  if ((have < $2)); then
    "$SUMS_RENDER" --size "$1" --frames "$2" "${SUMS_SETTINGS[@]}" --sums >"$file.new" ||
      fail "vemu-render --sums failed at $1, $2 frames"
    mv "$file.new" "$file"
  fi
  echo "$file"
}

# frame_match SIZE FROM TO SUM [NEAR]: the frame k in FROM..TO whose checksum
# is SUM, or nothing; of several, the one nearest to NEAR, without NEAR the
# first. The frames are summed only as far as the look needs: to 100 past NEAR
# (or FROM), then twice as far each time, up to TO, so that the saver, which
# goes on meanwhile, is not left far behind a slow build's sums.
frame_match() {
  local size=$1 from=$2 to=$3 sum=$4 near=${5:-$2} last sums k
  last=$((near + 100))
  while :; do
    ((last > to)) && last=$to
    sums=$(frame_sums "$size" "$last") || return 1
    k=$(awk -v s="$sum" -v a="$from" -v b="$to" -v g="$near" '$2 == s "" && $1 >= a && $1 <= b {
        d = $1 > g ? $1 - g : g - $1
        if (best == "" || d < far) { best = $1; far = d }
      }
      END { if (best != "") print best }' "$sums")
    if [[ -n $k ]] || ((last >= to)); then
      echo "$k"
      return 0
    fi
    last=$((last * 2))
  done
}

# image_sum IMAGE: the checksum of its pixels as 8-bit RGB, whatever its file
# format; fails unless the helper printed one.
image_sum() {
  local sum
  sum=$(convert "$1" -depth 8 ppm:- | "$SUMS_CAPTURE" --sum) && [[ $sum =~ ^[0-9a-f]{16}$ ]] &&
    echo "$sum"
}
