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
source "$(dirname "$0")/../support/frame_sums.sh"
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

# boot_ms: milliseconds on the clock the saver's frames follow (the boot
# clock), to 10 ms.
boot_ms() {
  local up _
  read -r up _ </proc/uptime
  echo $((${up%.*} * 1000 + 10#${up#*.} * 10))
}

options=(--drops 200 --fineness 40 --brightness 255)
SUMS_RENDER=$RENDER SUMS_CAPTURE=$CAPTURE SUMS_SETTINGS=("${options[@]}")
started=$(boot_ms)
start_saver "${options[@]}"
# The first frames are black (no drop has landed yet), as the window is
# before them, and a loaded machine may take seconds to get the saver that
# far. The captures start once the screen shows drops, and then a while on,
# where every frame changes many rectangles.
convert -size "$size" xc:black "$T_WORK/black.png"
black=$(image_sum "$T_WORK/black.png") || fail "no checksum of a black screen"
for _ in $(seq 600); do
  [[ $("$CAPTURE" 1) == "$black" ]] || break
  sleep 0.1
done
[[ $("$CAPTURE" 1) != "$black" ]] || fail "$MODE: the screen stayed black for a minute"
sleep 2
count=3000
"$CAPTURE" "$count" >"$T_WORK/shots.txt" || fail "the captures failed"
still_running "$SAVER_PID" || fail "the saver ended while captured"
# A frame begins at most once in each 60 ms of that clock, but for the
# second, which follows the first at once: no capture can be past this one.
frames=$((($(boot_ms) - started) / 60 + 3))
xdotool key a
expect_saver_ended "a key"

# The frames the captures may show, from vemu-render.
sums=$(frame_sums "$size" "$frames") || fail "no checksums of vemu-render's frames"

# Each capture that differs from the one before it, with its number.
matched=0 torn=0 first= last= which=
while read -r n shot; do
  k=$(awk -v s="$shot" '$2 == s { print $1; exit }' "$sums")
  if [[ -z $k ]]; then
    torn=$((torn + 1))
    ((torn > 20)) || which+=" $n"
    continue
  fi
  matched=$((matched + 1))
  first=${first:-$k}
  last=$k
done < <(awk '$0 != before { print NR, $0; before = $0 }' "$T_WORK/shots.txt")
echo "$MODE: $matched different captures are frames $first to $last, $torn are no frame"
[[ $torn -eq 0 ]] || fail "$MODE: $torn captures show no finished frame, of $count: number$which$( ((torn <= 20)) || echo " ...")"
((last > first)) || fail "$MODE: the captures show no animation"
echo "ok"
