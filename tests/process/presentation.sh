#!/usr/bin/env bash
# The ways frames reach the screen: straight from memory shared with the X
# server (MODE direct), through Qt because VEMU_NO_SHM is set (no_shm_env), or
# through Qt because the server has no MIT-SHM (no_shm_server). Each way,
# Form1 and the view in a host's window draw, and a window that covered them
# and went leaves nothing of itself behind (Form1 pushes it back under itself
# at once): the expose shows the whole image again, also where no frame has
# changed since. Directly, Qt keeps no second
# image of the window: the saver's peak memory is lower by about one image.
#   presentation.sh VEMU HOST_HELPER MODE
source "$(dirname "$0")/lib.sh"
VEMU=$1
HOST=$2
MODE=$3
case $MODE in
  direct) ;;
  no_shm_env) export VEMU_NO_SHM=1 ;;
  no_shm_server) T_XVFB_OPTIONS="-extension MIT-SHM" ;;
  *) fail "unknown mode $MODE" ;;
esac
start_xvfb 1920x1080
if [[ $MODE == no_shm_server ]]; then
  ! xdpyinfo -queryExtensions | grep -q MIT-SHM || fail "the server still offers MIT-SHM"
fi

# red FILE: the share of pixels that show any red, 0 to 1.
red() {
  convert "$1" -channel R -separate -threshold 0 -format '%[fx:mean]' info:
}

# lit FILE: the share of pixels that are not black, 0 to 1.
lit() {
  convert "$1" -colorspace Gray -threshold 0 -format '%[fx:mean]' info:
}

# wait_shot TEST: screenshots until TEST FILE succeeds (at most 3 s).
wait_shot() {
  local _
  for _ in $(seq 30); do
    screenshot "$T_WORK/shot.png"
    "$1" "$T_WORK/shot.png" && return 0
    sleep 0.1
  done
  return 1
}
covered() { awk -v r="$(red "$1")" 'BEGIN { exit !(r > 0.5) }'; }
drawn_clean() { awk -v r="$(red "$1")" -v l="$(lit "$1")" 'BEGIN { exit !(r == 0 && l > 0) }'; }

# cover_and_uncover WHAT: a window over the whole screen, then gone again.
cover_and_uncover() {
  start_host 1920 1080 0 0
  local cover=$HOST_PID
  wait_shot covered || fail "$MODE: the covering window did not show over $1"
  kill "$cover"
  wait_shot drawn_clean || fail "$MODE: $1 left part of the covering window \
($(red "$T_WORK/shot.png") of the screen) after it went"
}

# pushed_back: a window mapped over Form1 goes under it again, as the saver
# stays in front, and Form1 shows its whole image where the window was.
pushed_back() {
  start_host 1920 1080 0 0
  local cover=$HOST_PID
  [[ $(xwininfo -id "$HOST_ID" | awk '/Map State:/ {print $3}') == IsViewable ]] ||
    fail "$MODE: the covering window was not mapped"
  wait_shot drawn_clean || fail "$MODE: Form1 did not come back whole over a window mapped \
after it ($(red "$T_WORK/shot.png") of the screen red)"
  kill "$cover"
  wait_shot drawn_clean || fail "$MODE: Form1 shows part of the covering window after it went"
}

# peak_kb PID: the peak resident memory of a process.
peak_kb() {
  awk '/^VmHWM/ {print $2}' "/proc/$1/status"
}

# --- Form1.
start_saver /s
wait_shot drawn_clean || fail "$MODE: Form1 shows no drawing"
pushed_back
sleep 1
direct_kb=$(peak_kb "$SAVER_PID")
xdotool key a
expect_saver_ended "a key"

if [[ $MODE == direct ]]; then
  VEMU_NO_SHM=1 start_saver /s
  wait_shot drawn_clean || fail "Form1 through Qt shows no drawing"
  sleep 1
  qt_kb=$(peak_kb "$SAVER_PID")
  xdotool key a
  expect_saver_ended "a key"
  image_kb=$((1920 * 1080 * 4 / 1024))
  ((direct_kb + image_kb * 3 / 4 < qt_kb)) ||
    fail "directly the saver peaks at $direct_kb KiB, through Qt at $qt_kb KiB: not one image \
($image_kb KiB) less"
fi

# --- The view in a host's window.
start_host 1920 1080 0 0
host_pid=$HOST_PID
start_bg "$VEMU" --window-id "$HOST_ID"
view_pid=$BG_PID
wait_shot drawn_clean || fail "$MODE: the view in the host's window shows no drawing"
cover_and_uncover "the view in the host's window"
still_running "$view_pid" || fail "$MODE: the view ended"
still_running "$host_pid" || fail "$MODE: the host ended"
