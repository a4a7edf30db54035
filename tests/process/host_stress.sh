#!/usr/bin/env bash
# Host windows the saver cannot draw into are refused in one line with status
# 1, never a crash, a core or a blank window that says nothing: one too large
# for the memory the saver may have, one of 8-bit colour, and any window at a
# scale that makes no sense. A host window on another screen of the display
# than DISPLAY names is drawn into on its own screen.
#   host_stress.sh VEMU HOST_HELPER
source "$(dirname "$0")/lib.sh"
VEMU=$1
HOST=$2

# expect_refused WHAT PATTERN CMD...: CMD ends within 10 s with status 1 and
# one line on stderr that matches PATTERN.
expect_refused() {
  local what=$1 pattern=$2
  shift 2
  start_bg "$@" 2>"$T_WORK/err"
  wait_exit "$BG_PID" 10 || fail "$what: the saver ran on instead of refusing"
  [[ $EXIT_STATUS -eq 1 ]] || fail "$what: status $EXIT_STATUS, not 1: $(head -c 300 "$T_WORK/err")"
  [[ $(wc -l <"$T_WORK/err") -eq 1 ]] && grep -q -E "$pattern" "$T_WORK/err" ||
    fail "$what: not one line matching '$pattern': $(head -c 300 "$T_WORK/err")"
  echo "$what: $(cat "$T_WORK/err")"
}

# --- A host window of 30000x30000 pixels (3.6 GB of image) under a 2 GB limit
# of address space. A sanitizer's runtime cannot start under such a limit at
# all (its shadow memory alone is far larger): not with those builds.
if grep -q -a __asan_init "$VEMU"; then
  echo "huge host window: skipped in a sanitizer build"
else
  start_xvfb 800x600
  start_host 30000 30000 0 0
  expect_refused "huge host window" "^vemu: not enough memory for an image of 30000x30000 pixels" \
    bash -c 'ulimit -v 2097152 && exec "$@"' limited "$VEMU" --window-id "$HOST_ID"
  kill "$HOST_PID"
fi

# --- An 8-bit host window, on an 8-bit PseudoColor display.
start_xvfb 800x600 8
start_host 400 300 0 0
expect_refused "8-bit host window" "^vemu: the saver needs a 24 or 32-bit TrueColor window; \
window $HOST_ID is 8-bit PseudoColor$" "$VEMU" --window-id "$HOST_ID"
kill "$HOST_PID"

# --- Scales that make no sense, in a host's window named either way.
start_xvfb 800x600
start_host 400 300 0 0
for scale in 0 nan inf 1e9 1e-9; do
  for how in window-id root; do
    if [[ $how == window-id ]]; then
      args=(--window-id "$HOST_ID")
    else
      args=(--root)
    fi
    QT_SCALE_FACTOR=$scale XSCREENSAVER_WINDOW=$HOST_ID \
      expect_refused "scale $scale, --$how" "^vemu: the screen's scale makes no sense" \
      "$VEMU" "${args[@]}"
  done
done
kill "$HOST_PID"

# --- A host window on screen 1 while DISPLAY names screen 0: the saver draws
# into it there, and nothing appears on screen 0.
T_XVFB_OPTIONS="-screen 1 640x480x24"
start_xvfb 800x600
unset T_XVFB_OPTIONS
screen0=$DISPLAY
DISPLAY=$screen0.1 start_host 400 300 100 50
start_bg "$VEMU" --window-id "$HOST_ID" 2>"$T_WORK/err"
saver=$BG_PID
best=0
for _ in $(seq 40); do
  import -display "$screen0.1" -window root "$T_WORK/screen1.png"
  best=$(convert "$T_WORK/screen1.png" -crop 400x300+100+50 +repage -channel G -separate \
    -format '%[fx:int(255*maxima)]' info:)
  ((best > 0)) && break
  still_running "$saver" || break
  sleep 0.1
done
still_running "$saver" || fail "screen 1: the saver ended: $(cat "$T_WORK/err")"
((best > 0)) || fail "screen 1: nothing is drawn in the host's window"
[[ $(convert "$T_WORK/screen1.png" -crop 400x300+100+50 +repage -channel R -separate \
  -format '%[fx:maxima]' info:) == 0 ]] || fail "screen 1: part of the host's window is not covered"
import -display "$screen0" -window root "$T_WORK/screen0.png"
[[ $(brightest "$T_WORK/screen0.png") -eq 0 ]] || fail "screen 1: the saver drew on screen 0"
kill -TERM "$saver"
wait_exit "$saver" 5 || fail "screen 1: SIGTERM did not end the saver"
echo "screen 1: drawn in the host's window there"
echo "ok"
