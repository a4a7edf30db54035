#!/usr/bin/env bash
# Every monitor is covered in full-screen mode: the animation runs in the one
# Form1 on the primary screen, every other screen gets a black cover with the
# same input rule, and screens added or removed while the saver runs are
# followed. Xvfb has one output; RandR monitors made with xrandr --setmonitor
# are what Qt takes for screens.
#   screens.sh VEMU
source "$(dirname "$0")/lib.sh"
VEMU=$1

# geometries NAME: the geometries of the mapped windows named exactly NAME,
# sorted, one a line.
geometries() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    window_geometry "$id"
  done | sort
}

# wait_geometries NAME EXPECTED: waits until geometries NAME prints EXPECTED.
wait_geometries() {
  local _ got
  for _ in $(seq 60); do
    got=$(geometries "$1")
    [[ $got == "$2" ]] && return 0
    sleep 0.05
  done
  echo "windows named $1: ${got:-none}, expected: ${2:-none}" >&2
  return 1
}

# lit FILE WxH+X+Y: 1 when any pixel of the area is lit, else 0.
lit() {
  convert "$1" -crop "$2" +repage -format '%[fx:maxima>0]' info:
}

# wait_lit WxH+X+Y: waits until the area shows drawing.
wait_lit() {
  local _
  for _ in $(seq 40); do
    screenshot "$T_WORK/shot.png"
    [[ $(lit "$T_WORK/shot.png" "$1") == 1 ]] && return 0
    sleep 0.1
  done
  return 1
}

# --- One screen: one Form1, covering it, and no cover.
start_xvfb 800x600
start_saver
wait_geometries Form1 "800x600+0+0" || fail "Form1 does not cover the one screen"
sleep 0.3
[[ $(count_windows Form1) -eq 1 ]] || fail "more than one window named Form1"
[[ -z $(geometries "Vemu cover") ]] || fail "a cover window on a single screen"
xdotool key a
expect_saver_ended "a key"

# --- A fresh display: two screens side by side, the primary (the one with the output) on the
# right: Form1 there, a cover on the left one, drawing only on the primary.
start_xvfb 1600x600
xrandr --setmonitor right 800/211x600/159+800+0 screen >/dev/null
xrandr --setmonitor left 800/211x600/159+0+0 none >/dev/null
start_saver
wait_geometries Form1 "800x600+800+0" || fail "Form1 is not on the primary screen"
wait_geometries "Vemu cover" "800x600+0+0" || fail "the other screen has no cover"
wait_lit 800x600+800+0 || fail "nothing is drawn on the primary screen"
[[ $(lit "$T_WORK/shot.png" 800x600+0+0) == 0 ]] || fail "the covered screen is not black"
[[ $(count_windows Form1) -eq 1 ]] || fail "more than one window named Form1"

# A third screen appears below: it gets a cover too. Then it goes again.
xrandr --fb 1600x1200 >/dev/null 2>&1 || true
xrandr --setmonitor below 800/211x600/159+0+600 none >/dev/null
wait_geometries "Vemu cover" $'800x600+0+0\n800x600+0+600' ||
  fail "the added screen was not covered"
wait_geometries Form1 "800x600+800+0" || fail "Form1 moved when a screen was added"
xrandr --delmonitor below >/dev/null
wait_geometries "Vemu cover" "800x600+0+0" || fail "the removed screen's cover stayed"
still_running "$SAVER_PID" || fail "the saver ended while screens changed"

# The cover keeps Form1's input rule: moving over it does nothing, a button
# on it ends the saver with status 0.
xdotool mousemove 300 300
sleep 0.3
xdotool mousemove 350 320
expect_saver_kept "moving the mouse over a cover"
xdotool click 1
expect_saver_ended "a click on a cover"

# outputs_off: turns Xvfb's one output off, leaving the X screen as it is
# (xrandr's own attempt to shrink the screen to nothing is refused, hence the
# status). Monitors made with --setmonitor stay until deleted.
outputs_off() {
  xrandr --output screen --off >/dev/null 2>&1 || true
}
expect_no_monitor() {
  [[ $(xrandr --listmonitors | head -n1) == "Monitors: 0" ]] || fail "RandR still reports a monitor"
}

# --- No monitor at all as the saver starts: it covers the X screen and draws there.
start_xvfb 1600x600
outputs_off
expect_no_monitor
start_saver
wait_geometries Form1 "1600x600+0+0" || fail "with no monitor Form1 does not cover the X screen"
wait_lit 1600x600+0+0 || fail "with no monitor nothing is drawn"
xdotool key a
expect_saver_ended "a key with no monitor"

# --- From two monitors to none while the saver runs: Form1 takes the whole X
# screen, no part of it is left to the desktop, and the drawing reaches both halves.
start_xvfb 1600x600
xrandr --setmonitor right 800/211x600/159+800+0 screen >/dev/null
xrandr --setmonitor left 800/211x600/159+0+0 none >/dev/null
start_saver
wait_geometries "Vemu cover" "800x600+0+0" || fail "the other screen has no cover"
# The output off first: its monitor goes, and the saver hears of it. Then the
# last monitor is deleted, which the server announces to no client.
outputs_off
xrandr --delmonitor right >/dev/null
xrandr --delmonitor left >/dev/null
expect_no_monitor
wait_geometries Form1 "1600x600+0+0" || fail "with the last monitor gone Form1 does not cover the X screen"
wait_lit 800x600+0+0 || fail "with the last monitor gone nothing is drawn on the left half"
wait_lit 800x600+800+0 || fail "with the last monitor gone nothing is drawn on the right half"
xdotool key a
expect_saver_ended "a key with the last monitor gone"
echo "ok"
