#!/usr/bin/env bash
# The native Wayland saver under real compositors, one case per run:
#   screens     sway with two outputs of different sizes and a bar: the scene
#               output shows exactly vemu-render's frame k, with no pointer
#               drawn over it, the other is black, the bar is covered; after
#               a mode change the frames are at the new size, at a scale of 2
#               in device pixels; an output that comes later is covered
#   keys        one key of a virtual keyboard (wtype) ends it, status 0
#   new_keyboard  the first key of a keyboard that comes while the saver runs
#               ends it; a key held since before the start does not
#   pointer     motion and the wheel leave it running; a button ends it
#   swayidle    swayidle starts it after its timeout and again after the next
#               idle period; a second start while it runs ends at once
#   background  --background draws under a mapped window, input leaves it
#               running, SIGTERM and SIGINT end it by the signal
#   weston      weston (no layer shell): the xdg fallback covers its output
#               and shows frame k, the damage given as the changed cells
#               (tiles under sway, in the screens case); --background is
#               refused there
#   gone        the compositor goes away under a running saver (weston
#               stopped, then killed; sway killed): the saver ends by itself,
#               status 1, with one line
#   huge_modes  under sway, outputs switched to modes too large for their
#               buffers while the saver runs: a cover output stays covered
#               under a limit of address space; the scene's output ends the
#               saver with one line and status 1, with the limit and without
#               (16384x16384)
#   refusals    a socket that accepts and never answers, and WAYLAND_SOCKET
#               naming no connection beside a good WAYLAND_DISPLAY: one line,
#               status 1, and the single-instance lock let go
#   kwin        KDE Plasma's KWin (virtual, two outputs, the layer shell):
#               the first output shows exactly frame k, the second is black
#   gnome       GNOME Shell (headless, two monitors, no layer shell): the
#               same with the xdg fallback
#   xwayland    the X11 saver (QT_QPA_PLATFORM=xcb) on sway's Xwayland, two
#               outputs and a bar: both outputs covered, the scene on the
#               first, a key ends it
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
  start_sway "xwayland ${W_XWAYLAND:-disable}" \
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
  [[ ${W_KEYBOARD-yes} == yes ]] || return 0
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

# ends_with_one_line WHAT SECONDS PATTERN: the saver started last ends by
# itself within the limit, with status 1 and one line matching PATTERN.
ends_with_one_line() {
  wait_exit "$SAVER_PID" "$2" || fail "$1: the saver still runs $2 s later"
  [[ $EXIT_STATUS -eq 1 ]] || fail "$1: status $EXIT_STATUS: $(cat "$T_WORK/saver.log")"
  [[ $(wc -l <"$T_WORK/saver.log") -eq 1 ]] && grep -q -- "$3" "$T_WORK/saver.log" ||
    fail "$1: the saver said: $(cat "$T_WORK/saver.log")"
  echo "$1: $(cat "$T_WORK/saver.log")"
  : >"$T_WORK/saver.log"
}

# red_in X,Y WxH: the largest red value in that part of sway's layout.
red_in() {
  as_user grim -g "$1 $2" - >"$T_WORK/part.png"
  convert "$T_WORK/part.png" -channel R -separate -format '%[fx:int(255*maxima)]' info:
}

# set_mode OUTPUT WxH: gives the output that mode, asking again while sway
# (busy with a huge mode) has not answered; returns once it has the size.
set_mode() {
  local _
  for _ in 1 2 3 4; do
    as_user swaymsg output "$1" mode "$2" >/dev/null 2>&1 || true
    wait_until 15 output_sized "$1" "$2" && return 0
  done
  fail "$1 did not change to $2"
}
output_sized() { [[ $(output_rect "$1") == "$2"+* ]]; }

# frames_by_now: more frames than the saver started last can have drawn by
# now and in the next few seconds (one a 60 ms bucket), however long the
# tests before took on a busy machine.
frames_by_now() { echo $((($(now_ms) - W_START_MS) / 60 + 100)); }

# frames_attached: how many buffers the saver has attached so far to its
# first surface (the scene's, on the first output), from its protocol log.
frames_attached() {
  awk '!surface && /create_surface\(new id wl_surface@/ {
         surface = $0; sub(/.*new id /, "", surface); sub(/\).*/, "", surface) }
       surface && index($0, "-> " surface ".attach(") { n++ }
       END { print n + 0 }' "$T_WORK/saver.log"
}

# most_damage_a_commit: the most rectangles of damage any one commit of the
# saver declared, from its protocol log (WAYLAND_DEBUG=1 in saver.log).
most_damage_a_commit() {
  awk '/-> wl_surface@[0-9]+\.damage_buffer/ { n++ }
       /-> wl_surface@[0-9]+\.commit/ { if (n > most) most = n; n = 0 }
       END { print most + 0 }' "$T_WORK/saver.log"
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
    W_ENV=(WAYLAND_DEBUG=1)
    start_wayland_saver
    W_ENV=()
    wait_saver_up
    pointer move 20 20
    # A screen full of drops and ripples, so that stale pixels would show.
    sleep 3
    k=$(capture_frame scene 1024x768 1 600 -c -o HEADLESS-1) ||
      fail "the scene's output is none of frames 1 to 600 ($T_WORK/scene-1.png)"
    ((k > 10)) || fail "frame $k: the saver had hardly begun"
    echo "scene output (pointer included) = frame $k"
    # Sway repaints the bounding box of more than twenty rectangles: it is
    # given tiles.
    most=$(most_damage_a_commit)
    ((most <= 20)) || fail "a commit declared $most rectangles of damage to sway"
    [[ $(brightest_of HEADLESS-2) == 0 ]] || fail "the second output is not black"

    # A new mode: from the next frame on, frames of the new size.
    as_user swaymsg output HEADLESS-1 mode 800x600 >/dev/null
    wait_until 20 output_is HEADLESS-1 800x600+0+0 || fail "the mode did not change"
    sleep 1
    last=$(frames_by_now)
    k2=$(capture_frame resized 800x600 $((k + 1)) "$last" -o HEADLESS-1) ||
      fail "after the mode change the output is none of frames $((k + 1)) to $last at 800x600"
    echo "after the mode change = frame $k2 at 800x600"
    [[ $(brightest_of HEADLESS-2) == 0 ]] || fail "the second output is not black after the change"

    # A scale of 2: the same device pixels, drawn one to one (a saver that
    # drew the output's logical 400x300 would be shown scaled up).
    as_user swaymsg output HEADLESS-1 scale 2 >/dev/null
    wait_until 20 output_is HEADLESS-1 400x300+0+0 || fail "the scale did not change"
    sleep 1
    last=$(frames_by_now)
    k2=$(capture_frame scaled 800x600 $((k2 + 1)) "$last" -o HEADLESS-1) ||
      fail "at scale 2 the output is none of frames $((k2 + 1)) to $last at 800x600"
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

  new_keyboard)
    # As a wireless keyboard wakes on its first press: a virtual one made at
    # that moment, its key pressed at once and held as long as a finger
    # holds one, races the seat's news of it. Whichever wins, the key is
    # down when the saver's keyboard enters, or goes down after; it was
    # pressed while the saver ran and must end it every time. (A press and
    # release both over before the saver has the keyboard reach no client.)
    W_KEYBOARD=no desktop_sway
    for round in 1 2 3 4 5 6 7 8; do
      start_wayland_saver
      wait_saver_up
      as_user wtype -P a -s 150 -p a
      saver_ended "the first key of a keyboard that came in round $round"
    done
    # The other side of it: a key held down since before the start (as the
    # one that started the saver may be) is held at the enter and leaves
    # it running; a key pressed later ends it.
    start_user_bg wtype -P a -s 600000
    held_key=$BG_PID
    wait_until 20 seat_has_keyboard || fail "no keyboard on the seat"
    start_wayland_saver
    wait_saver_up
    sleep 1.5
    still_running "$SAVER_PID" || fail "a key held since before the start ended the saver"
    as_user wtype b
    saver_ended "a key pressed beside the one held"
    kill "$held_key"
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
    start_weston
    # No layer shell here: the background is refused in one line, status 1.
    status=0
    as_user "$W_VEMU" --background 2>"$T_WORK/refused.txt" || status=$?
    [[ $status -eq 1 ]] || fail "--background on weston ended with status $status"
    [[ $(wc -l <"$T_WORK/refused.txt") -eq 1 ]] && grep -q 'layer shell' "$T_WORK/refused.txt" ||
      fail "--background on weston said: $(cat "$T_WORK/refused.txt")"

    W_ENV=(WAYLAND_DEBUG=1)
    start_wayland_saver
    W_ENV=()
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
    # Weston repaints what it is told: it is given the changed cells, in
    # bands, which a busy frame makes far more than twenty of (and never
    # more than 512).
    most=$(most_damage_a_commit)
    ((most > 20 && most <= 512)) ||
      fail "weston was given $most rectangles in a commit, not the bands of changed cells"
    echo "weston was given up to $most rectangles a commit"
    ;;

  gone)
    command -v weston >/dev/null || fail "weston is not installed"
    start_weston
    start_wayland_saver
    sleep 2
    still_running "$SAVER_PID" || fail "the saver ended: $(cat "$T_WORK/saver.log")"
    # Stopped first, the compositor leaves the saver waiting in the middle
    # of its conversation; the kill then ends it from under it.
    kill -STOP "$WESTON_PID"
    sleep 0.5
    kill -KILL "$WESTON_PID"
    ends_with_one_line "weston stopped, then killed" 10 "closed the connection"

    start_sway "xwayland disable"
    start_wayland_saver
    sleep 2
    still_running "$SAVER_PID" || fail "the saver ended: $(cat "$T_WORK/saver.log")"
    kill -KILL "$SWAY_PID"
    ends_with_one_line "sway killed" 10 "closed the connection"
    ;;

  huge_modes)
    desktop_sway
    # A sanitizer's build reserves far more address space than any limit
    # the tests set.
    if sanitized "$VEMU"; then
      echo "(the limit of address space is left out in a sanitizer's build)"
    else
      # The saver takes some 85 MB of address space at 1024x768; a buffer of
      # 6000x6000 pixels or two of 5000x5000 do not fit beside it in 200 MB.
      start_user_bg prlimit --as=200000000 "$W_VEMU" $W_SETTINGS \
        2>>"$T_WORK/saver.log"
      SAVER_PID=$BG_PID
      wait_saver_up
      set_mode HEADLESS-2 6000x6000
      sleep 1
      still_running "$SAVER_PID" || fail "a huge cover output ended the saver: $(cat "$T_WORK/saver.log")"
      for part in "1024,0 3000x60" "3000,3000 400x400" "6624,5600 400x400"; do
        (($(red_in $part) == 0)) || fail "the huge cover output shows the desktop at $part"
      done
      set_mode HEADLESS-1 5000x5000
      ends_with_one_line "the scene's output at 5000x5000 under 200 MB" 20 "5000x5000"
      set_mode HEADLESS-2 640x480
      set_mode HEADLESS-1 1024x768
    fi
    start_wayland_saver
    wait_saver_up
    set_mode HEADLESS-1 16384x16384
    ends_with_one_line "the scene's output at 16384x16384" 20 "16384x16384"
    ;;

  refusals)
    command -v weston >/dev/null || fail "weston is not installed"
    start_weston
    # WAYLAND_SOCKET comes before WAYLAND_DISPLAY: a value that names no
    # connection is refused, not passed over for another way.
    W_ENV=(WAYLAND_SOCKET=junk)
    start_wayland_saver
    W_ENV=()
    ends_with_one_line "WAYLAND_SOCKET=junk" 10 "WAYLAND_SOCKET"

    # A socket that takes the connection and never says a word.
    start_user_bg python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(4)
time.sleep(600)' "$W_RUNTIME/wayland-mute"
    wait_until 10 test -S "$W_RUNTIME/wayland-mute" || fail "no mute socket"
    W_DISPLAY=wayland-mute
    start_wayland_saver
    ends_with_one_line "a socket that never answers" 25 "answer"
    # The lock went with it: the next start is not taken for a second saver.
    start_wayland_saver
    ends_with_one_line "a second start at the mute socket" 25 "answer"
    ;;

  kwin | gnome)
    source "$(dirname "$0")/desktop_lib.sh"
    # The damage is given as bands of changed cells here: the exact frames
    # show that these compositors repaint all of it.
    if [[ $case_name == kwin ]]; then
      start_kwin 2 1024 768
      scene=(Virtual-0 "$T_WORK/shot.png" 1024x768+0+0)
      black=(Virtual-1 "$T_WORK/shot.png" 1024x768+0+0)
    else
      # Shell's notices (at the start: no screen lock without its display
      # manager) come above every window, a full-screen one's too, for a
      # few seconds: banners off, in settings of the test's own.
      mkdir -p "$W_HOME/.config/glib-2.0/settings"
      printf '[org/gnome/desktop/notifications]\nshow-banners=false\n' \
        >"$W_HOME/.config/glib-2.0/settings/keyfile"
      [[ ${#W_AS[@]} -gt 0 ]] && chown -R nobody:nogroup "$W_HOME/.config"
      DESKTOP_ENV=(GSETTINGS_BACKEND=keyfile)
      start_gnome_shell 1024x768 800x600
      DESKTOP_ENV=()
      # One picture of the whole stage, the monitors side by side.
      scene=(- "$T_WORK/shot.png" 1024x768+0+0)
      black=(- "$T_WORK/shot.png" 800x600+1024+0)
    fi
    # The protocol log counts the frames shown: these compositors may paint
    # fewer than one a 60 ms bucket, and the search starts at that count.
    W_ENV=(WAYLAND_DEBUG=1)
    start_wayland_saver
    W_ENV=()
    sleep 3
    still_running "$SAVER_PID" || fail "the saver ended: $(tail -3 "$T_WORK/saver.log")"
    k=
    for i in 1 2 3 4 5; do
      desktop_shot "${scene[0]}" "${scene[1]}" || fail "no screenshot from $case_name"
      W_GUESS=$(frames_attached)
      convert "${scene[1]}" -crop "${scene[2]}" +repage "$T_WORK/scene-$i.png"
      k=$(frame_of "$T_WORK/scene-$i.png" 1024x768 1 "$(frames_by_now)")
      [[ -n $k ]] && break
      sleep 0.2
    done
    W_GUESS=
    [[ -n $k ]] || fail "the first output is none of the saver's frames ($T_WORK/scene-1.png)"
    ((k > 10)) || fail "frame $k: the saver had hardly begun"
    echo "$case_name's first output = frame $k"
    desktop_shot "${black[0]}" "${black[1]}" || fail "no screenshot from $case_name"
    convert "${black[1]}" -crop "${black[2]}" +repage "$T_WORK/second.png"
    [[ $(brightest "$T_WORK/second.png") == 0 ]] || fail "the second output is not black"
    stop_desktop
    ;;

  xwayland)
    command -v Xwayland >/dev/null || fail "Xwayland is not installed (scripts/test-packages.txt)"
    W_XWAYLAND=enable desktop_sway
    # The X display sway started, as its own clients see it.
    as_user swaymsg exec 'echo $DISPLAY >$HOME/x-display' >/dev/null
    wait_until 20 test -s "$W_HOME/x-display" || fail "sway started no Xwayland"
    W_ENV=(DISPLAY="$(cat "$W_HOME/x-display")" QT_QPA_PLATFORM=xcb)
    start_wayland_saver
    W_ENV=()
    wait_saver_up
    wait_until 20 scene_below_bar || fail "no scene on the first output"
    # Sway keeps every X window on the output with the focus; the second
    # output's cover must still be there, not beside Form1.
    sleep 1
    saver_up || fail "an output shows the desktop after a second"
    as_user wtype a
    saver_ended "one wtype key"
    ;;

  *) fail "unknown case $case_name" ;;
esac
echo ok
