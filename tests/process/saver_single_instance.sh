#!/usr/bin/env bash
# A second saver start ends at once while the first keeps running, also when
# the first fell back from a Wayland compositor to X; a saver killed with
# SIGKILL does not block the next start.
source "$(dirname "$0")/lib.sh"
VEMU=$1
start_xvfb

start_saver
first=$SAVER_PID
for args in "" "/s" "-c"; do
  # shellcheck disable=SC2086
  start_bg "$VEMU" $args
  wait_exit "$BG_PID" 2 || fail "second saver \"$args\" still running"
  [[ $EXIT_STATUS -eq 0 ]] || fail "second saver \"$args\" exited with $EXIT_STATUS"
done
still_running "$first" || fail "the first saver ended"
[[ $(count_windows Form1) -eq 1 ]] || fail "$(count_windows Form1) Form1 windows, expected 1"

# A session naming a Wayland compositor that does not answer gets the saver
# on X instead; it is still the one saver, and a second start under the same
# session ends at once.
kill -9 "$first"
wait_exit "$first" 2 || fail "the first saver lingers"
for _ in $(seq 100); do [[ $(count_windows Form1) -eq 0 ]] && break; sleep 0.05; done
QT_QPA_PLATFORM= WAYLAND_DISPLAY=wayland-none start_saver
first=$SAVER_PID
QT_QPA_PLATFORM= WAYLAND_DISPLAY=wayland-none start_bg "$VEMU"
wait_exit "$BG_PID" 2 || fail "a second saver over the one on X still running"
[[ $EXIT_STATUS -eq 0 ]] || fail "a second saver over the one on X exited with $EXIT_STATUS"
still_running "$first" || fail "the saver on X ended"

# Another user's runtime folder means another user's saver: it does not block.
XDG_RUNTIME_DIR=$T_WORK/other-user start_bg "$VEMU"
other=$BG_PID
sleep 1
still_running "$other" || fail "a saver with its own runtime folder was blocked"
kill -9 "$other"

# SIGKILL leaves no handler a chance to clean up; the next start must run.
kill -9 "$first"
wait_exit "$first" 2 || fail "the killed saver lingers"
for _ in $(seq 100); do [[ $(count_windows Form1) -eq 0 ]] && break; sleep 0.05; done
start_saver
sleep 0.5
still_running "$SAVER_PID" || fail "the saver after a killed one did not keep running"
[[ $(count_windows Form1) -eq 1 ]] || fail "$(count_windows Form1) Form1 windows after restart"
echo "ok"
