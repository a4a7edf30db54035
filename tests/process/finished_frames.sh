#!/usr/bin/env bash
# The screen only ever shows finished frames: another client captures the
# screen as fast as the server answers while the saver runs, and every
# capture must be one of vemu-render's frames at the same size. The server
# schedules clients the old way (-dumbSched: a few requests of one client,
# then the next), so a frame shown in several requests would be caught half
# shown. MODE: direct (from shared memory), no_shm_env (through Qt's own
# painting, VEMU_NO_SHM set) or attach_refused (the server offers MIT-SHM but
# cannot attach the saver's memory: it runs as another user, as a display on
# another machine would be; root only).
#   finished_frames.sh VEMU RENDER CAPTURE MODE
source "$(dirname "$0")/lib.sh"
VEMU=$1
RENDER=$2
CAPTURE=$3
MODE=$4
case $MODE in
  direct) ;;
  no_shm_env) export VEMU_NO_SHM=1 ;;
  attach_refused)
    [[ $(id -u) -eq 0 ]] || { echo "skipped: needs root to run the server as nobody"; exit 77; }
    T_XVFB_USER=nobody
    ;;
  *) fail "unknown mode $MODE" ;;
esac
size=640x480
T_XVFB_OPTIONS="-dumbSched"
start_xvfb "$size"

# rgb_sum FILE: the capture helper's checksum of an image file's pixels.
rgb_sum() {
  convert "$1" -depth 8 ppm:- | "$CAPTURE" --sum
}

options=(--drops 200 --fineness 40 --brightness 255)
started=$(date +%s%N)
start_saver "${options[@]}"
# Well into the animation, where every frame changes many rectangles.
sleep 2
count=3000
"$CAPTURE" "$count" >"$T_WORK/shots.txt" || fail "the captures failed"
still_running "$SAVER_PID" || fail "the saver ended while captured"
# A frame begins at most once every 60 ms: no capture can be past this one.
frames=$((($(date +%s%N) - started) / 60000000 + 2))
xdotool key a
expect_saver_ended "a key"

# The frames the captures may show, from vemu-render.
sums=$T_WORK/frames.txt
: >"$sums"
for k in $(seq 1 "$frames"); do
  "$RENDER" --size "$size" --frames "$k" "${options[@]}" --png "$T_WORK/frame.png" ||
    fail "vemu-render failed at frame $k"
  echo "$k $(rgb_sum "$T_WORK/frame.png")" >>"$sums"
done

matched=0 torn=0 first= last=
while read -r shot; do
  k=$(awk -v s="$shot" '$2 == s { print $1; exit }' "$sums")
  if [[ -z $k ]]; then
    torn=$((torn + 1))
    continue
  fi
  matched=$((matched + 1))
  first=${first:-$k}
  last=$k
done < <(uniq "$T_WORK/shots.txt")
echo "$MODE: $matched different captures are frames $first to $last, $torn are no frame"
[[ $torn -eq 0 ]] || fail "$MODE: $torn captures show no finished frame"
((last > first)) || fail "$MODE: the captures show no animation"
echo "ok"
