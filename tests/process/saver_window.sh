#!/usr/bin/env bash
# The saver window "Form1" covers the whole screen with black, with and
# without a window manager, and the saver reads settings without writing any.
source "$(dirname "$0")/lib.sh"
VEMU=$1
export HOME=$T_WORK/home
mkdir -p "$HOME"
start_xvfb 1000x700

check_covers() {  # WHEN
  local geometry
  sleep 0.5
  geometry=$(window_geometry "$SAVER_WINDOW")
  [[ $geometry == "$(screen_size)+0+0" ]] || fail "$1: window at $geometry on a $(screen_size) screen"
  screenshot "$T_WORK/shot.png"
  # Black apart from the animation, which is blue and green only: any red
  # would be something else showing through.
  [[ $(convert "$T_WORK/shot.png" -channel R -separate -format '%[fx:int(255*maxima)]' info:) -eq 0 ]] ||
    fail "$1: the screen is not black"
  xprop -id "$SAVER_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
    fail "$1: not in the full-screen state"
  xprop -id "$SAVER_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
    fail "$1: not kept above other windows"
}

# No settings stored: the saver runs and writes nothing, not even the folder.
start_saver
check_covers "without a window manager"
xdotool key q
wait_exit "$SAVER_PID" 2 || fail "key q did not end the saver"
[[ -z $(ls -A "$XDG_CONFIG_HOME") ]] || fail "the saver wrote into the settings folder: $(ls -AR "$XDG_CONFIG_HOME")"
[[ -z $(ls -A "$HOME") ]] || fail "the saver wrote into HOME: $(ls -AR "$HOME")"

# A window manager may place windows itself; the saver still covers all, and
# stays above a window that is raised over it.
start_wm
start_saver
check_covers "with a window manager"
start_bg xmessage -name other -center "on top?"
other_pid=$BG_PID
other=
for _ in $(seq 100); do
  other=$(xdotool search --onlyvisible --class xmessage 2>/dev/null | head -n1 || true)
  [[ -n $other ]] && break
  sleep 0.05
done
[[ -n $other ]] || fail "the other window did not appear"
xdotool windowactivate "$other" windowraise "$other" 2>/dev/null || true
check_covers "with another window raised"
kill "$other_pid"
xdotool click 1
wait_exit "$SAVER_PID" 2 || fail "a click did not end the saver"
echo "ok"
