#!/usr/bin/env bash
# A preview request ends at once with status 0 and opens no window, whatever
# follows the switch and whether or not a saver is running.
source "$(dirname "$0")/lib.sh"
VEMU=$1
start_xvfb
watch_windows

for args in "/p 123" "/P" "/p" "/P 4711" "/p:9"; do
  # shellcheck disable=SC2086 # the argument text is split as a shell would
  start_bg "$VEMU" $args
  wait_exit "$BG_PID" 1 || fail "\"$args\" still running after a second"
  [[ $EXIT_STATUS -eq 0 ]] || fail "\"$args\" exited with $EXIT_STATUS"
done
sleep 0.2
[[ $(windows_seen) -eq 0 ]] || fail "a preview request opened a window: $(cat "$T_WORK/xev.log")"

# With a saver running the answer is the same.
start_saver
start_bg "$VEMU" /p 123
wait_exit "$BG_PID" 1 || fail "/p 123 still running beside a saver"
[[ $EXIT_STATUS -eq 0 ]] || fail "/p 123 beside a saver exited with $EXIT_STATUS"
still_running "$SAVER_PID" || fail "the saver ended"
echo "ok"
