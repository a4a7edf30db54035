#!/usr/bin/env bash
# When the settings cannot be written, Set does not pass for success: a
# message box says so, and the program then ends with a failure status.
source "$(dirname "$0")/lib.sh"
start_xvfb
HELPER=${2:?usage: $0 vemu.scr vemu-test-volatile-key.exe}

# The key lives as long as the test's Wine server, which lib.sh keeps running.
forget_settings
wine "$HELPER" 'Software\Kalodrin' || fail "the helper could not make the key"

start_scr /c
pid=$BG_PID
dialog=$(wait_window "$CAPTION" 20) || fail "no dialog"
point_at "$dialog"
xdotool key Tab Tab Tab Tab space   # Command1 (Set)
for _ in $(seq 100); do
  (($(count_windows "$CAPTION") >= 2)) && break
  sleep 0.05
done
(($(count_windows "$CAPTION") >= 2)) || fail "no message box after the failed save"
still_running "$pid" || fail "the program ended before the message was read"
screenshot "${VEMU_KEEP_SHOT:-$T_WORK/message.png}"
box=$(xdotool search --onlyvisible --name "^${CAPTION}\$" | grep -v "^${dialog}\$" | head -n1)
point_at "$box"
xdotool key Return
wait_exit "$pid" 10 || fail "the program did not end after the message"
((EXIT_STATUS != 0)) || fail "a failed save ended with status 0"
[[ $(stored Object Object) == absent ]] || fail "something was stored: $(stored Object Object)"
echo "ok: a failed save is reported and ends with status $EXIT_STATUS"
