#!/usr/bin/env bash
# The native Wayland saver under real compositors, one case per run:
#   screens     sway with two outputs of different sizes and a bar: the scene
#               output shows exactly vemu-render's frame k, with no pointer
#               drawn over it, the other is black, the bar is covered; after
#               a mode change the frames are at the new size, at a scale of 2
#               in device pixels; an output that comes later is covered
#   keys        one key of a virtual keyboard (wtype) ends it, status 0
#   pointer     motion and the wheel leave it running; a button ends it
#   swayidle    swayidle starts it after its timeout and again after the next
#               idle period; a second start while it runs ends at once
#   background  --background draws under a mapped window, input leaves it
#               running, SIGTERM and SIGINT end it by the signal
#   weston      weston (no layer shell): the xdg fallback covers its output
#               and shows frame k; --background is refused there
#   wayland_saver.sh path/to/vemu path/to/vemu-render path/to/vemu-test-pointer CASE \
#     path/to/vemu-test-capture
source "$(dirname "$0")/lib.sh"
VEMU=$1
RENDER=$2
POINTER=$3
case_name=$4
CAPTURE=$5
source "$(dirname "$0")/wayland_lib.sh"
cp "$POINTER" "$W_HOME/bin/vemu-test-pointer"
W_POINTER=$W_HOME/bin/vemu-test-pointer

# The colours of the desktop and the bar: the saver draws no red at all, so
# any red left on an output is something it failed to cover.
desktop_sway() {
  start_sway "xwayland disable" \
    "output HEADLESS-1 mode 1024x768 position 0 0" \
    "${W_WALLPAPER-output * bg #ff00ff solid_color}" \
    "bar {" "  position top" "  colors {" "    background #ff0000" "  }" "}" "$@"
  as_user swaymsg create_output >/dev/null
  as_user swaymsg output HEADLESS-2 mode 640x480 position 1024 0 >/dev/null
  wait_until 20 output_is HEADLESS-2 640x480+1024+0 || fail "no second output of 640x480"
  # The bar and the wallpaper are up on both outputs.
  wait_until 20 has_red HEADLESS-2 || fail "no desktop on the second output"
  # A keyboard from the start, as every seat has one: the first key a test
  # types then comes, as from a second keyboard, just after its own keymap.
  start_user_bg wtype -s 600000
  wait_until 20 seat_has_keyboard || fail "no keyboard on the seat"
}
seat_has_keyboard() { as_user swaymsg -r -t get_seats | grep -q '"type": "keyboard"'; }
output_is() { [[ -n $2 && $(output_rect "$1") == "$2" ]]; }
output_exists() { [[ -n $(output_rect "$1") ]]; }
output_black() { [[ $(brightest_of "$1") == 0 ]]; }
red_of() {
  capture "$T_WORK/red.png" -o "$1"
  convert "$T_WORK/red.png" -channel R -separate -format '%[fx:int(255*maxima)]' info:
}
has_red() { (($(red_of "$1") > 0)); }
no_red() { (($(red_of "$1") == 0)); }
brightest_of() {
  capture "$T_WORK/bright.png" -o "$1"
  brightest "$T_WORK/bright.png"
}

# saver_up: both outputs covered (no red left anywhere).
saver_up() { no_red HEADLESS-1 && no_red HEADLESS-2; }
wait_saver_up() {
  wait_until 30 saver_up || {
    cat "$T_WORK/saver.log" >&2
    fail "the saver did not cover both outputs"
  }
}

# scene_below_bar: the scene's blues on the first output below its bar.
scene_below_bar() {
  capture "$T_WORK/bg.png" -o HEADLESS-1
  (($(convert "$T_WORK/bg.png" -crop 1024x300+0+100 +repage -channel B -separate \
    -format '%[fx:int(255*maxima)]' info:) > 0))
}

# saver_ended WHAT: the saver has ended, with status 0, within a generous
# limit (a slow machine under load may take a moment to deliver the input).
saver_ended() {
  wait_exit "$SAVER_PID" 20 || fail "$1 did not end the saver"
  [[ $EXIT_STATUS -eq 0 ]] || fail "$1 ended the saver with status $EXIT_STATUS"
}

# pointer ACTIONS...: the virtual pointer does them, then goes.
pointer() { as_user "$W_POINTER" "$@"; }

# A saver's process, started by another program (swayidle), by its path.
saver_pids() { pgrep -u "$(id -u "${W_AS[@]:+nobody}")" -f "^$W_VEMU( |\$)" || true; }
saver_runs() { [[ -n $(saver_pids) ]]; }
no_saver_runs() { [[ -z $(saver_pids) ]]; }

case $case_name in
  screens)
    desktop_sway
    # A pointer that stays, in the middle of the scene's output. (Sway's
    # headless backend draws no pointer into its captures even over the
    # desktop, so the capture below with -c shows only that the saver's
    # frames stay exact with a pointer over them.)
    start_user_bg "$W_POINTER" move 400 300 sleep 120000
    start_wayland_saver
    wait_saver_up
    pointer move 20 20
    # A screen full of drops and ripples, so that stale pixels would show.
    sleep 3
    k=$(capture_frame scene 1024x768 1 600 -c -o HEADLESS-1) ||
      fail "the scene's output is none of frames 1 to 600 ($T_WORK/scene-1.png)"
    ((k > 10)) || fail "frame $k: the saver had hardly begun"
    echo "scene output (pointer included) = frame $k"
    [[ $(brightest_of HEADLESS-2) == 0 ]] || fail "the second output is not black"

    # A new mode: from the next frame on, frames of the new size.
    as_user swaymsg output HEADLESS-1 mode 800x600 >/dev/null
    wait_until 20 output_is HEADLESS-1 800x600+0+0 || fail "the mode did not change"
    sleep 1
    k2=$(capture_frame resized 800x600 $((k + 1)) $((k + 400)) -o HEADLESS-1) ||
      fail "after the mode change the output is none of frames $((k + 1)) to $((k + 400)) at 800x600"
    echo "after the mode change = frame $k2 at 800x600"
    [[ $(brightest_of HEADLESS-2) == 0 ]] || fail "the second output is not black after the change"

    # A scale of 2: the same device pixels, drawn one to one (a saver that
    # drew the output's logical 400x300 would be shown scaled up).
    as_user swaymsg output HEADLESS-1 scale 2 >/dev/null
    wait_until 20 output_is HEADLESS-1 400x300+0+0 || fail "the scale did not change"
    sleep 1
    k2=$(capture_frame scaled 800x600 $((k2 + 1)) $((k2 + 400)) -o HEADLESS-1) ||
      fail "at scale 2 the output is none of frames $((k2 + 1)) to $((k2 + 400)) at 800x600"
    echo "at scale 2 = frame $k2 at 800x600 device pixels"

    # An output that comes while it runs is covered too.
    as_user swaymsg create_output >/dev/null
    wait_until 20 output_exists HEADLESS-3 || fail "no third output"
    wait_until 30 output_black HEADLESS-3 || fail "the new output was not covered"
    # (Sway 1.7 cannot take a headless output away again: "disable" keeps
    # it in the registry, so the scene's move to another output is not
    # tried here.)
    [[ $(brightest_of HEADLESS-3) == 0 ]] || fail "the third output is not black"
    still_running "$SAVER_PID" || fail "the saver ended"
    ;;

  keys)
    desktop_sway
    start_wayland_saver
    wait_saver_up
    as_user wtype a
    saver_ended "one wtype key"
    ;;

  pointer)
    desktop_sway
    start_wayland_saver
    wait_saver_up
    pointer move 100 100 sleep 200 move -50 30 scroll sleep 200 scroll move 300 0 sleep 200 release
    expect_saver_kept "motion, the wheel and a release"
    pointer move 10 10 sleep 300 press release
    saver_ended "a button"
    ;;

  swayidle)
    command -v swayidle >/dev/null || fail "swayidle is not installed"
    desktop_sway
    # The line a user puts in sway's configuration, less the exec.
    start_user_bg swayidle timeout 2 "$W_VEMU $W_SETTINGS" 2>"$T_WORK/swayidle.log"
    wait_until 30 saver_runs ||
      fail "swayidle did not start the saver: $(tail -5 "$T_WORK/swayidle.log")"
    first=$(saver_pids)
    wait_saver_up
    # A second start while one runs ends at once, status 0, drawing nothing.
    as_user "$W_VEMU" $W_SETTINGS || fail "a second start ended with status $?"
    [[ $(saver_pids) == "$first" ]] || fail "a second saver is running"
    as_user wtype a
    wait_until 10 no_saver_runs || fail "a key did not end the saver swayidle started"
    wait_until 30 has_red HEADLESS-1 || fail "the desktop did not come back"
    # The next idle period starts it again.
    wait_until 30 saver_runs || fail "swayidle did not start the saver again"
    wait_saver_up
    as_user wtype a
    wait_until 10 no_saver_runs || fail "a key did not end the second saver"
    ;;

  background)
    command -v weston-flower >/dev/null || fail "weston-flower is not installed"
    # The saver in place of the wallpaper, as a locker's or a desktop's
    # background program runs it (a wallpaper program of its own would be
    # drawn over it on the same layer).
    W_WALLPAPER=
    desktop_sway "for_window [title=\".*\"] floating enable, resize set 300 300, move position 600 400"
    start_wayland_saver --background
    wait_until 30 scene_below_bar || fail "no scene on the background layer"
    start_user_bg weston-flower
    window_pid=$BG_PID
    sleep 2
    capture "$T_WORK/under.png" -o HEADLESS-1
    # A window's colours above, the scene's blues elsewhere, the bar at the top.
    window_red=$(convert "$T_WORK/under.png" -crop 300x300+600+400 -channel R -separate \
      -format '%[fx:int(255*maxima)]' info:)
    ((window_red > 0)) || fail "the window is not above the saver"
    scene_blue=$(convert "$T_WORK/under.png" -crop 1024x300+0+100 -channel B -separate \
      -format '%[fx:int(255*maxima)]' info:)
    ((scene_blue > 0)) || fail "no scene on the background"
    bar_red=$(convert "$T_WORK/under.png" -crop 1024x10+0+0 -channel R -separate \
      -format '%[fx:int(255*maxima)]' info:)
    ((bar_red > 0)) || fail "the bar is not above the background"
    as_user wtype a
    pointer move 10 10 sleep 200 press release sleep 200 move 300 -200 press release
    expect_saver_kept "keys and clicks"
    kill "$window_pid"
    for signal in TERM INT; do
      kill -"$signal" "$SAVER_PID"
      wait_exit "$SAVER_PID" 10 || fail "SIG$signal did not end it"
      [[ $EXIT_STATUS -eq $((128 + $(kill -l "$signal"))) ]] ||
        fail "SIG$signal ended it with status $EXIT_STATUS, not by the signal"
      [[ $signal == INT ]] && break
      start_wayland_saver --background
      sleep 1
      still_running "$SAVER_PID" || fail "the second background saver did not run"
    done
    ;;

  weston)
    command -v weston >/dev/null || fail "weston is not installed"
    W_DISPLAY=wayland-weston
    start_user_bg weston --backend=headless-backend.so --use-pixman --debug --width=800 \
      --height=600 --socket="$W_DISPLAY" --idle-time=0 >"$T_WORK/weston.log" 2>&1
    wait_until 30 test -S "$W_RUNTIME/$W_DISPLAY" || fail "weston did not start: $(tail -5 "$T_WORK/weston.log")"
    # No layer shell here: the background is refused in one line, status 1.
    status=0
    as_user "$W_VEMU" --background 2>"$T_WORK/refused.txt" || status=$?
    [[ $status -eq 1 ]] || fail "--background on weston ended with status $status"
    [[ $(wc -l <"$T_WORK/refused.txt") -eq 1 ]] && grep -q 'layer shell' "$T_WORK/refused.txt" ||
      fail "--background on weston said: $(cat "$T_WORK/refused.txt")"

    start_wayland_saver
    shots=$W_HOME/shots
    mkdir -p "$shots"
    [[ ${#W_AS[@]} -gt 0 ]] && chown nobody:nogroup "$shots"
    weston_shot() {
      rm -f "$shots"/*.png
      (cd "$shots" && as_user weston-screenshooter >/dev/null 2>&1) || return 1
      local file
      file=$(ls "$shots"/*.png 2>/dev/null | head -n1)
      [[ -n $file ]] && mv "$file" "$1"
    }
    sleep 3
    still_running "$SAVER_PID" || fail "the saver ended: $(cat "$T_WORK/saver.log")"
    for i in 1 2 3 4 5; do
      weston_shot "$T_WORK/weston-$i.png" || fail "weston-screenshooter took no picture"
      k=$(frame_of "$T_WORK/weston-$i.png" 800x600 1 600)
      [[ -n $k ]] && break
      sleep 0.2
    done
    [[ -n $k ]] || fail "weston's output is none of frames 1 to 600 ($T_WORK/weston-1.png)"
    ((k > 10)) || fail "frame $k: the saver had hardly begun"
    echo "weston's output = frame $k"
    ;;

  *) fail "unknown case $case_name" ;;
esac
echo ok
