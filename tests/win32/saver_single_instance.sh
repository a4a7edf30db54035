#!/usr/bin/env bash
# While a saver runs, a second saver start ends at once without a window of
# its own, and a configuration start still opens the dialog; while a dialog
# is open, a saver start ends at once too.
source "$(dirname "$0")/lib.sh"
start_xvfb
forget_settings

start_scr /s
first=$BG_PID
wait_window Form1 20 >/dev/null || fail "the first saver showed no Form1"

start_scr /s
wait_exit "$BG_PID" 10 || fail "a second saver did not end"
((EXIT_STATUS == 0)) || fail "the second saver ended with status $EXIT_STATUS"
(($(count_windows Form1) == 1)) || fail "the second saver opened a window"
still_running "$first" || fail "the first saver ended"

start_scr /c
dialog=$BG_PID
wait_window "$CAPTION" 20 >/dev/null || fail "no dialog while a saver runs"
kill -9 "$dialog"

# Once the first has ended, the next start runs again.
kill -9 "$first"
wait_exit "$first" 5 || true
start_scr
wait_window Form1 20 >/dev/null || fail "a saver after the first had ended showed no Form1"
still_running "$BG_PID" || fail "a saver after the first had ended did not run"

# The open dialog counts as a running instance: a saver started over it ends
# at once without a window; once the dialog is gone a saver runs again.
kill -9 "$BG_PID"
wait_exit "$BG_PID" 5 || true
start_scr /c
dialog=$BG_PID
wait_window "$CAPTION" 20 >/dev/null || fail "no dialog"
start_scr /s
wait_exit "$BG_PID" 10 || fail "a saver started over the open dialog"
((EXIT_STATUS == 0)) || fail "the saver over the dialog ended with status $EXIT_STATUS"
(($(count_windows Form1) == 0)) || fail "a saver over the dialog opened a window"
kill -9 "$dialog"
wait_exit "$dialog" 5 || true
start_scr /s
wait_window Form1 20 >/dev/null || fail "a saver after the dialog had ended showed no Form1"
echo "ok: one saver at a time, the dialog regardless, no saver over the dialog"
