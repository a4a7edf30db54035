#!/usr/bin/env bash
# vemu --when-idle under each desktop's own server, as a user: the watcher,
# its saver and every server run as the compositor's user of wayland_lib.sh.
# The idle time is 0.05 minutes (3 s). One server start per case:
#   x11         Xvfb (MIT-SCREEN-SAVER): the saver comes up after the idle
#               time and not before, a key ends it, it comes back after the
#               next idle period; a second watcher ends with one line and
#               status 1; an open settings dialog keeps savers out; GNOME's
#               session inhibitor (a stand-in on the session bus) holds it
#               back, and after its release it comes the idle time later; so
#               does a player's org.freedesktop.ScreenSaver Inhibit, which
#               the watcher answers, let go by UnInhibit or by its end
#   sway        headless sway (org_kde_kwin_idle): the cycle; a window with
#               an idle inhibitor holds it back until the window goes
#   kwin        KWin virtual (ext-idle-notify-v1): the cycle, with KWin's fake
#               input; KDE's power management inhibition (a stand-in) holds
#               it back
#   gnome       GNOME Shell headless (org.gnome.Mutter.IdleMonitor, private
#               session bus, input through Mutter's remote desktop): the
#               cycle; GNOME's session inhibitor holds it back
#   dpms_xorg   Xorg with the dummy driver: "xset dpms force off" stops the
#               saver's frames, "force on" and a mouse move resume them where
#               they stopped; its processor time on and off
#   dpms_sway   headless sway: "output HEADLESS-1 dpms off" stops the
#               saver's frames, "dpms on" resumes them where they stopped;
#               its processor time on and off (skipped where sway's headless
#               backend cannot turn the output off)
#   dpms_gnome  GNOME Shell: Mutter's power saving holds the watcher's saver
#               still, and its end lets it go on where it stopped
# Each saver's screen is captured and found among vemu-render's frames.
#   when_idle.sh vemu vemu-render vemu-test-inhibitor vemu-test-fake-input DPMS_MODULE CASE \
#     vemu-test-capture
source "$(dirname "$0")/lib.sh"
VEMU=$1
RENDER=$2
INHIBITOR=$3
FAKE_INPUT=$4
DPMS_MODULE=$5
case_name=$6
CAPTURE=$7
source "$(dirname "$0")/wayland_lib.sh"
source "$(dirname "$0")/idle_desktop_lib.sh"
cp "$INHIBITOR" "$FAKE_INPUT" "$W_HOME/bin/"
W_FAKE_INPUT=$W_HOME/bin/${FAKE_INPUT##*/}
# The watcher's savers read the stored settings: the test's, the largest
# scene, so that stale pixels would show.
write_settings "$W_HOME/.config/Kalodrin/Kalodrin.ini" --drops 200 --fineness 40 --brightness 255
[[ ${#W_AS[@]} -gt 0 ]] && chown -R nobody:nogroup "$W_HOME/.config"
IDLE_MINUTES=0.05
IDLE_MS=3000

# start_watcher: the watcher as the user, just after input (a session idle
# for longer than the idle time when the watcher starts may have its saver at
# once); its lines go to watcher.log.
start_watcher() {
  poke
  start_user_bg "$W_VEMU" --when-idle "$IDLE_MINUTES" 2>>"$T_WORK/watcher.log"
  WATCHER_PID=$BG_PID
  wait_until 20 grep -q "told by" "$T_WORK/watcher.log" ||
    fail "the watcher did not start: $(cat "$T_WORK/watcher.log")"
  echo "watcher: $(grep "told by" "$T_WORK/watcher.log" | tail -1)"
}
# The saver the watcher started, if one runs: its child.
saver_pid() { cat "/proc/$WATCHER_PID/task/"*/children 2>/dev/null | awk '{print $1}' | head -n1; }
saver_runs() { [[ -n $(saver_pid) ]]; }
no_saver_runs() { [[ -z $(saver_pid) ]]; }
watcher_cleanup() {
  [[ -n ${WATCHER_PID:-} ]] || return 0
  local pid
  pid=$(saver_pid)
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null
  return 0
}

# shown NAME: the screen (captured by the case's capture_screen) is one of
# vemu-render's frames for the saver started last; prints its number. The
# moment of that capture is in shown-at, for rebase_frames.
shown() {
  local i k
  for i in 1 2 3; do
    now_ms >"$T_WORK/shown-at"
    capture_screen "$T_WORK/$1-$i.png" || fail "no capture of the screen"
    k=$(frame_near "$T_WORK/$1-$i.png" "$(at_capture)" $(frames_by_now))
    if [[ -n $k ]]; then
      echo "$k"
      return 0
    fi
    sleep 0.3
  done
  return 1
}
# frame_near CAPTURE GUESS FROM TO: frame_of, its search begun at GUESS
# rather than where the frames would be by now: each frame tried costs a
# drawing of all frames before it, so a search that starts far off costs
# minutes on a busy machine.
frame_near() {
  W_START_MS=$(($(now_ms) - $2 * 60))
  frame_of "$1" "$SCREEN" "$3" "$4"
}
# at_capture: the frame the saver would have shown at shown-at's moment.
at_capture() { echo $((($(cat "$T_WORK/shown-at") - W_START_MS) / 60)); }
# rebase_frames K: the capture shown found was frame K; guesses start there.
rebase_frames() { W_START_MS=$(($(cat "$T_WORK/shown-at") - $1 * 60)); }
# frames_by_now: the frames the saver may have shown in a capture begun at
# shown-at and done now, FROM TO: a frame a tick bucket since it was seen to
# start (W_START_MS), less what its start took and the buckets a busy
# machine makes it miss, the capture's own time added (a compositor on a
# busy machine takes long to answer); a capture outside them is no frame of
# the saver at all.
frames_by_now() {
  local from=$((($(cat "$T_WORK/shown-at") - W_START_MS) / 60))
  local to=$((($(now_ms) - W_START_MS) / 60))
  echo $((from > 60 ? from - 60 : 1)) $((to + 10))
}

# idle_cycle: from input now, no saver before the idle time, one after it
# on the screen; a key ends it; the next idle period brings it back, and a
# key ends that one too.
idle_cycle() {
  local round started from
  for round in first second; do
    # The idle time counts from the last input: the poke, then the key that
    # ended the saver before, each timed as it is sent (the input tool may
    # take a while to return on a busy machine, and the saver's end is seen
    # later still).
    if [[ $round == first ]]; then
      from=$(now_ms)
      poke
    fi
    sleep 1.5
    no_saver_runs || fail "$round: a saver came up 1.5 s after input, before the idle time"
    wait_until 10 saver_runs || fail "$round: no saver came up after the idle time"
    started=$(($(now_ms) - from))
    W_START_MS=$(now_ms)
    ((started >= IDLE_MS - 300)) || fail "$round: the saver came up after $started ms"
    k=$(shown "$round") || fail "$round: the screen is no frame of the saver ($T_WORK/$round-1.png)"
    echo "$round idle period: saver up $started ms after the last input, showing frame $k"
    from=$(now_ms)
    press_key
    wait_until 5 no_saver_runs || fail "$round: a key did not end the saver"
  done
}

# inhibited_cycle HOLD RELEASE: with HOLD done no saver comes up for twice
# the idle time; after RELEASE one does, an idle time or so later.
inhibited_cycle() {
  "$1"
  poke
  sleep $((2 * IDLE_MS / 1000 + 1))
  no_saver_runs || fail "a saver came up while the inhibitor was held"
  local from=$(now_ms)
  "$2"
  wait_until 12 saver_runs || fail "no saver came up after the inhibitor was let go"
  echo "inhibitor held: no saver for $((2 * IDLE_MS / 1000 + 1)) s; let go: saver up $(($(now_ms) - from)) ms later"
  W_START_MS=$(now_ms)
  shown released >/dev/null || fail "after the release the screen is no frame of the saver"
  press_key
  wait_until 5 no_saver_runs || fail "a key did not end the saver after the release"
}

# bus_stand_in NAME PATH METHOD FLAG: a stand-in for a session service on
# the bus that answers METHOD(u) with whether FLAG is held; hold_bus and
# release_bus set and clear it.
bus_stand_in() {
  B_NAME=$1 B_PATH=$2 B_FLAG=$4
  start_user_bg "$D_PYTHON" -m dbusmock --session "$B_NAME" "$B_PATH" "$B_NAME" \
    >"$T_WORK/stand-in.log" 2>&1
  wait_until 10 bus_has_name "$B_NAME" || fail "no stand-in $B_NAME: $(cat "$T_WORK/stand-in.log")"
  mock_method "$3" u b "ret = bool(getattr(self, 'held', 0) & args[0])"
  mock_method Hold u '' "self.held = args[0]"
}
mock_method() {
  as_user gdbus call --session -d "$B_NAME" -o "$B_PATH" -m org.freedesktop.DBus.Mock.AddMethod \
    "$B_NAME" "$1" "$2" "$3" "\"$4\"" >/dev/null || fail "the stand-in did not take $1"
}
hold_bus() { as_user gdbus call --session -d "$B_NAME" -o "$B_PATH" -m "$B_NAME.Hold" "$B_FLAG" >/dev/null; }
release_bus() { as_user gdbus call --session -d "$B_NAME" -o "$B_PATH" -m "$B_NAME.Hold" 0 >/dev/null; }

# cpu_ms PID SECONDS: the processor time the process takes over that long.
cpu_ms() {
  local ticks_before ticks_after hz
  hz=$(getconf CLK_TCK)
  ticks_before=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  sleep "$2"
  ticks_after=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  echo $(((ticks_after - ticks_before) * 1000 / hz))
}

# capture_frame_now NAME: the screen captured now and looked up among the
# saver's frames (fails when it is none); prints the frame's number and
# leaves the capture's moment in shown-at.
capture_frame_now() {
  local k
  now_ms >"$T_WORK/shown-at"
  capture_screen "$T_WORK/$1.png" || fail "no capture of the screen"
  k=$(frame_near "$T_WORK/$1.png" "$(at_capture)" $(frames_by_now))
  [[ -n $k ]] || fail "the screen ($1) is no frame of the saver"
  echo "$k"
}

# display_off_and_on WHAT WAKE [SLEEP [ASLEEP]]: the display put to sleep
# (SLEEP, xset dpms force off by default) for 6 s while the saver (SAVER_PID)
# runs, then woken by WAKE, with the saver's pace measured first with the
# display on, on this machine as busy as it is: its frames between two
# captures 4 s apart, and its processor time (on_ms) meanwhile. Asleep
# (ASLEEP holds, where given) it takes under half that time (off_ms);
# awake it goes on from the frame after the one it showed when the display
# went off, as after any late frame: the frames since then are at most those
# of the second it may take to see the display sleep and of the second since
# the wake, not those of the 6 s asleep too.
display_off_and_on() {
  local k_a k_b k_c t_a t_b t_c per_10s allowed name=${1// /-}
  k_a=$(capture_frame_now "$name-a")
  t_a=$(cat "$T_WORK/shown-at")
  rebase_frames "$k_a"
  on_ms=$(cpu_ms "$SAVER_PID" 4)
  now_ms >"$T_WORK/shown-at"
  capture_screen "$T_WORK/$name-b.png"
  t_b=$(cat "$T_WORK/shown-at")
  eval "${3:-as_user xset dpms force off}"
  if [[ -n ${4:-} ]]; then
    wait_until 5 "$4" || fail "the saver was not held still while the display slept"
  else
    as_user xset q | grep -q "Monitor is Off" || fail "the display did not go off"
  fi
  local by_now=($(frames_by_now))
  k_b=$(frame_near "$T_WORK/$name-b.png" $(((t_b - W_START_MS) / 60)) "$k_a" "${by_now[1]}")
  [[ -n $k_b ]] || fail "before the display slept the screen was no frame of the saver"
  per_10s=$(((k_b - k_a) * 10000 / (t_b - t_a)))
  ((per_10s >= 30)) ||
    fail "the saver drew $((k_b - k_a)) frames in $((t_b - t_a)) ms with the display on: too busy a machine to tell"
  sleep 1.5
  off_ms=$(cpu_ms "$SAVER_PID" 4)
  ((2 * off_ms <= on_ms)) ||
    fail "asleep, the saver took ${off_ms} ms of processor time in 4 s, awake ${on_ms} ms"
  sleep 0.5
  eval "$2"
  sleep 0.8
  now_ms >"$T_WORK/shown-at"
  capture_screen "$T_WORK/$name-c.png"
  t_c=$(cat "$T_WORK/shown-at")
  # Found wherever it is, up to where 6 s more of frames would have gone.
  # Looked for from the frame after, where it is when the frames stopped.
  k_c=$(frame_near "$T_WORK/$name-c.png" $((k_b + 1)) $((k_b + 1)) $((k_b + (t_c - t_b) * per_10s / 10000 + 20)))
  [[ -n $k_c ]] || fail "after $1 the screen is no frame after $k_b"
  allowed=$((25 * per_10s / 100 + 5))
  echo "display off for 6 s, woken by $1: frame $k_b before, frame $k_c after;" \
    "$((per_10s / 10)).$((per_10s % 10)) frames a second with the display on, so at most $allowed;" \
    "processor time over 4 s: ${on_ms} ms on, ${off_ms} ms off"
  ((k_c - k_b <= allowed)) || fail "frames went on while the display slept: $((k_c - k_b)) since it went off"
  rebase_frames "$k_c"
  still_running "$SAVER_PID" || fail "$1 ended the saver"
}

case $case_name in
  x11)
    T_XVFB_USER=${W_AS[*]:+nobody} start_xvfb 800x600
    W_ENV+=(DISPLAY="$DISPLAY")
    SCREEN=800x600
    start_session_bus
    capture_screen() { import -window root "$1"; }
    poke() { as_user xdotool mousemove_relative 1 1; }
    press_key() { as_user xdotool key a; }
    start_watcher
    grep -q "MIT-SCREEN-SAVER" "$T_WORK/watcher.log" || fail "the watcher did not use MIT-SCREEN-SAVER"
    # One watcher per user: the second says so in one line, status 1.
    status=0
    as_user "$W_VEMU" --when-idle 1 2>"$T_WORK/second.log" || status=$?
    [[ $status -eq 1 && $(wc -l <"$T_WORK/second.log") -eq 1 ]] ||
      fail "a second watcher ended with $status: $(cat "$T_WORK/second.log")"
    grep -q "already runs" "$T_WORK/second.log" || fail "the second watcher said: $(cat "$T_WORK/second.log")"
    idle_cycle
    # An open settings dialog counts as a saver: none starts over it.
    start_user_bg "$W_VEMU" /c
    dialog=$BG_PID
    wait_window "スクリーンセーバー　Vemu　設定画面" 20 >/dev/null || fail "no settings dialog"
    poke
    sleep $((2 * IDLE_MS / 1000 + 1))
    [[ $(count_windows Form1) -eq 0 ]] || fail "a saver came up over the open dialog"
    kill "$dialog"
    wait "$dialog" 2>/dev/null || true
    # The dialog's saver ended at once; the next idle period brings one.
    bus_stand_in org.gnome.SessionManager /org/gnome/SessionManager IsInhibited 8
    inhibited_cycle hold_bus release_bus
    # No desktop answers org.freedesktop.ScreenSaver here: the watcher does.
    # A player's Inhibit holds it back until the player lets go, by its
    # UnInhibit (SIGTERM) or by its end (SIGKILL).
    hold_player() {
      start_user_bg "$D_PYTHON" "$D_DIR/screensaver_inhibit.py" >"$T_WORK/player.log" 2>&1
      PLAYER_PID=$BG_PID
      wait_until 10 grep -q held "$T_WORK/player.log" ||
        fail "the player's Inhibit was not answered: $(cat "$T_WORK/player.log")"
    }
    stop_player() { kill -TERM "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true; }
    crash_player() { kill -KILL "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true; }
    inhibited_cycle hold_player stop_player
    inhibited_cycle hold_player crash_player
    ;;
  sway)
    start_sway "xwayland disable" "output HEADLESS-1 mode 1024x768"
    SCREEN=1024x768
    start_user_bg wtype -s 600000
    wait_until 20 as_user swaymsg -r -t get_seats >/dev/null
    capture_screen() { capture "$1" -o HEADLESS-1; }
    poke() { as_user wtype -k Shift_L; }
    press_key() { as_user wtype a; }
    start_watcher
    grep -q "org_kde_kwin_idle" "$T_WORK/watcher.log" || fail "the watcher did not use org_kde_kwin_idle"
    idle_cycle
    hold_window() {
      start_user_bg "$W_HOME/bin/vemu-test-inhibitor" >"$T_WORK/inhibitor.log" 2>&1
      INHIBITOR_PID=$BG_PID
      wait_until 10 grep -q held "$T_WORK/inhibitor.log" ||
        fail "the inhibitor's window did not come up: $(cat "$T_WORK/inhibitor.log")"
    }
    close_window() { kill "$INHIBITOR_PID"; }
    inhibited_cycle hold_window close_window
    ;;
  kwin)
    allow_kwin "$W_FAKE_INPUT" "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input"
    start_kwin 1024x768
    SCREEN=1024x768
    capture_screen() {
      as_user "$D_PYTHON" "$D_DIR/kwin_capture.py" "$W_RUNTIME/capture.png" && cp "$W_RUNTIME/capture.png" "$1"
    }
    poke() { as_user "$W_FAKE_INPUT" move; }
    press_key() { as_user "$W_FAKE_INPUT" key 30; }
    start_watcher
    grep -q "ext-idle-notify-v1" "$T_WORK/watcher.log" || fail "the watcher did not use ext-idle-notify-v1"
    idle_cycle
    bus_stand_in org.kde.Solid.PowerManagement.PolicyAgent /org/kde/Solid/PowerManagement/PolicyAgent \
      HasInhibition 4
    inhibited_cycle hold_bus release_bus
    ;;
  gnome)
    # The shell shows its overview, as after a login: the watcher closes it
    # for each saver, which would otherwise be a thumbnail there.
    start_gnome_shell 1024x768
    SCREEN=1024x768
    capture_screen() { gnome_capture "$1"; }
    poke() { gnome_move; }
    press_key() { gnome_key 30; }
    start_watcher
    grep -q "org.gnome.Mutter.IdleMonitor" "$T_WORK/watcher.log" ||
      fail "the watcher did not use GNOME's idle monitor"
    idle_cycle
    bus_stand_in org.gnome.SessionManager /org/gnome/SessionManager IsInhibited 8
    inhibited_cycle hold_bus release_bus
    ;;
  dpms_xorg)
    [[ $DPMS_MODULE != none ]] || { echo "skipped: no test module for DPMS (xserver-xorg-dev)"; exit 77; }
    # A small screen: each frame is looked up by drawing the frames up to it
    # again, and the saver goes on meanwhile.
    start_xorg_dummy "$DPMS_MODULE" 640x480
    SCREEN=640x480
    as_user xset q | grep -q "DPMS is Enabled" || fail "the server has no DPMS: $(as_user xset q | tail -3)"
    capture_screen() { import -window root "$1"; }
    # The full-screen saver, as the watcher starts it.
    W_START_MS=$(now_ms)
    start_user_bg "$W_VEMU" 2>"$T_WORK/saver.log"
    SAVER_PID=$BG_PID
    wait_window Form1 10 >/dev/null || fail "no saver window: $(cat "$T_WORK/saver.log")"
    k=$(shown up) || fail "the screen is no frame of the saver"
    rebase_frames "$k"
    display_off_and_on "xset dpms force on" 'as_user xset dpms force on'
    display_off_and_on "a mouse move" 'as_user xdotool mousemove_relative 5 5'
    echo "saver's processor time over 4 s: display on ${on_ms} ms, display off ${off_ms} ms"
    as_user xdotool key a
    wait_exit "$SAVER_PID" 5 || fail "a key did not end the saver"
    ;;
  dpms_sway)
    start_sway "xwayland disable" "output HEADLESS-1 mode 640x480"
    SCREEN=640x480
    capture_screen() { capture "$1" -o HEADLESS-1; }
    output_power() { as_user swaymsg output HEADLESS-1 dpms "$1" >/dev/null; }
    output_off() {
      as_user swaymsg -r -t get_outputs |
        "$D_PYTHON" -c 'import json,sys; sys.exit(any(o["dpms"] for o in json.load(sys.stdin)))'
    }
    # The headless backend of some wlroots releases cannot turn an output
    # off at all (sway logs that it failed to commit the output, and the
    # output goes on being drawn): then there is no sleeping display to test.
    output_power off
    if ! wait_until 3 output_off; then
      echo "skipped: this sway cannot turn its headless output off:" \
        "$(grep -m1 "Failed to commit output" "$T_WORK/sway.log")"
      exit 77
    fi
    output_power on
    # The full-screen saver, as the watcher starts it.
    W_START_MS=$(now_ms)
    start_user_bg "$W_VEMU" 2>"$T_WORK/saver.log"
    SAVER_PID=$BG_PID
    k=$(shown up) || fail "the screen is no frame of the saver: $(cat "$T_WORK/saver.log")"
    rebase_frames "$k"
    display_off_and_on "output HEADLESS-1 dpms on" 'output_power on' 'output_power off' output_off
    echo "saver's processor time over 4 s: display on ${on_ms} ms, display off ${off_ms} ms"
    as_user wtype a
    wait_exit "$SAVER_PID" 5 || fail "a key did not end the saver"
    ;;
  dpms_gnome)
    # A small monitor: the frames are found by drawing them again, and GNOME
    # Shell's software renderer on a busy machine shows fewer of them than
    # the buckets, so each lookup has a wide range to try.
    start_gnome_shell 640x480
    SCREEN=640x480
    capture_screen() { gnome_capture "$1"; }
    poke() { gnome_move; }
    press_key() { gnome_key 30; }
    start_watcher
    wait_until 10 saver_runs || fail "no saver came up"
    W_START_MS=$(now_ms)
    SAVER_PID=$(saver_pid)
    k=$(shown up) || fail "the screen is no frame of the saver"
    rebase_frames "$k"
    power_save() {
      as_user gdbus call --session -d org.gnome.Mutter.DisplayConfig -o /org/gnome/Mutter/DisplayConfig \
        -m org.freedesktop.DBus.Properties.Set org.gnome.Mutter.DisplayConfig PowerSaveMode "<int32 $1>" \
        >/dev/null
    }
    stopped() { [[ $(awk '{print $3}' "/proc/$SAVER_PID/stat") == T ]]; }
    display_off_and_on "the end of power saving" 'power_save 0' 'power_save 3' stopped
    echo "saver's processor time over 4 s: display on ${on_ms} ms, display off ${off_ms} ms"
    press_key
    wait_until 5 no_saver_runs || fail "a key did not end the saver"
    ;;
  *)
    fail "no case $case_name"
    ;;
esac
watcher_cleanup
echo ok
