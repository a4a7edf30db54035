#!/usr/bin/env bash
# One wide screen split into two monitors (xrandr --setmonitor, as users
# split an ultrawide screen), under a window manager that makes full-screen
# windows as large as the whole X screen (mutter, GNOME's): the saver runs at
# the window manager's size, draws the scene on the monitor it chose (the
# primary, on the right) and is black over the other, and a key ends it.
#   split_screen.sh VEMU
source "$(dirname "$0")/lib.sh"
VEMU=$1
command -v mutter >/dev/null || fail "mutter is not installed (scripts/test-packages.txt)"

# blue_in WxH+X+Y: the largest blue value in that part of the screen.
blue_in() {
  screenshot "$T_WORK/shot.png"
  convert "$T_WORK/shot.png" -crop "$1" +repage -channel B -separate \
    -format '%[fx:int(255*maxima)]' info:
}
scene_on_right() { (($(blue_in 1280x720+1280+0) > 0)); }

start_xvfb 2560x720
xrandr --setmonitor right 1280/338x720/190+1280+0 screen >/dev/null
xrandr --setmonitor left 1280/338x720/190+0+0 none >/dev/null
# Mutter as an X window manager; it wants a session bus of its own.
start_bg dbus-run-session -- mutter --x11 --replace --sm-disable >"$T_WORK/mutter.log" 2>&1
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  fail "mutter did not start: $(tail -5 "$T_WORK/mutter.log")"
sleep 1

start_saver 2>"$T_WORK/saver.log"
# The first frames are black until drops land; a busy machine takes longer.
for _ in $(seq 300); do
  scene_on_right && break
  still_running "$SAVER_PID" || fail "the saver ended: $(cat "$T_WORK/saver.log")"
  sleep 0.1
done
scene_on_right || fail "no scene on the primary monitor (the right one)"
[[ $(window_geometry "$SAVER_WINDOW") == 2560x720+0+0 ]] ||
  fail "Form1 is at $(window_geometry "$SAVER_WINDOW"), not the window manager's full screen"
# A scene drawn across the whole window would reach the left monitor.
for _ in 1 2 3 4 5; do
  (($(blue_in 1280x720+0+0) == 0)) || fail "the scene reaches the left monitor"
  sleep 0.2
done
xdotool key a
expect_saver_ended "a key"
echo ok
