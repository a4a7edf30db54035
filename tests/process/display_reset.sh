#!/usr/bin/env bash
# An X server with no other client resets when its last client leaves (Xorg
# and Xvfb do). The program checks for a display before Qt connects; that
# check's connection must stay open until Qt has its own, or the server
# resets in between and Qt's connection fails. Here the server is told to
# end at its reset (-terminate), so a check that let go too early leaves Qt
# no server at all, every time. No other client may connect until the
# program's second connection (Qt's) is in the server's log.
source "$(dirname "$0")/lib.sh"
VEMU=$1
CAPTION='スクリーンセーバー　Vemu　設定画面'
export T_XVFB_OPTIONS="-terminate -audit 4"

for mode in dialog saver; do
  start_xvfb
  xvfb=${T_PIDS[-1]}
  args=()
  [[ $mode == dialog ]] && args=(/c)
  start_bg "$VEMU" "${args[@]}" 2>"$T_WORK/stderr"
  pid=$BG_PID
  connections=0
  for _ in $(seq 400); do
    connections=$(grep -c "connected from local host .* pid=$pid )" "$T_WORK/xvfb.log" || true)
    ((connections >= 2)) && break
    still_running "$pid" || break
    still_running "$xvfb" || break
    sleep 0.05
  done
  still_running "$xvfb" || fail "$mode: the X server reset under the program; stderr: $(cat "$T_WORK/stderr")"
  still_running "$pid" || fail "$mode: ended; stderr: $(cat "$T_WORK/stderr")"
  ((connections >= 2)) || fail "$mode: Qt did not connect; log: $(grep AUDIT "$T_WORK/xvfb.log")"
  if [[ $mode == dialog ]]; then
    wait_window "$CAPTION" 10 >/dev/null || fail "dialog: no window"
  else
    wait_window Form1 10 >/dev/null || fail "saver: no window"
  fi
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
done
echo "ok"
