#!/usr/bin/env bash
# A preview request ends at once without a window, whatever follows the
# switch; no saver runs.
source "$(dirname "$0")/lib.sh"
start_xvfb

for args in "/p 123" "/P" "/p"; do
  # shellcheck disable=SC2086
  start_scr $args
  pid=$BG_PID
  seen=0
  for _ in $(seq 100); do
    still_running "$pid" || break
    (($(count_windows Form1) > 0)) && seen=1
    sleep 0.05
  done
  wait_exit "$pid" 5 || fail "'$args' did not end"
  ((EXIT_STATUS == 0)) || fail "'$args' ended with status $EXIT_STATUS"
  ((seen == 0)) && (($(count_windows Form1) == 0)) || fail "'$args' showed a window"
done
echo "ok: preview requests end at once"
