#!/usr/bin/env bash
# The X server goes away under a running saver, and under an open dialog:
# each ends within two seconds, by itself, not by a signal that dumps core,
# without spinning on the way, and the dialog saves nothing as it goes.
source "$(dirname "$0")/lib.sh"
VEMU=$1
CAPTION='スクリーンセーバー　Vemu　設定画面'
ticks_per_second=$(getconf CLK_TCK)

# cpu_ticks PID: processor time used so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

# expect_ends_quietly PID WHAT XVFB_PID: kills the X server and watches PID end.
expect_ends_quietly() {
  local pid=$1 what=$2 xvfb=$3 start used=0 now elapsed_ms
  start=$(cpu_ticks "$pid")
  local t0
  t0=$(date +%s%N)
  kill -9 "$xvfb"
  while still_running "$pid"; do
    now=$(cpu_ticks "$pid")
    used=$((now - start))
    elapsed_ms=$((($(date +%s%N) - t0) / 1000000))
    ((elapsed_ms < 2000)) || fail "$what still running 2 s after the X server went away"
    sleep 0.05
  done
  elapsed_ms=$((($(date +%s%N) - t0) / 1000000))
  EXIT_STATUS=0
  wait "$pid" || EXIT_STATUS=$?
  case $EXIT_STATUS in
    # SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS
    131 | 132 | 133 | 134 | 135 | 136 | 139 | 159)
      fail "$what died of signal $((EXIT_STATUS - 128)) when the X server went away" ;;
  esac
  # A process that spins while it notices the loss burns a full processor.
  if ((elapsed_ms > 500 && used * 1000 / ticks_per_second > elapsed_ms * 8 / 10)); then
    fail "$what spun: $((used * 1000 / ticks_per_second)) ms of processor in $elapsed_ms ms"
  fi
  echo "$what ended $elapsed_ms ms after the X server went away, status $EXIT_STATUS"
}

write_settings "$SETTINGS_FILE" --drops 150 --fineness 20 --brightness 200 '[Mine]' keep=1
before=$(cat "$SETTINGS_FILE")

start_xvfb
xvfb=${T_PIDS[-1]}
start_saver
sleep 0.5
expect_ends_quietly "$SAVER_PID" "the saver" "$xvfb"

start_xvfb
xvfb=${T_PIDS[-1]}
start_bg "$VEMU" /c
dialog=$BG_PID
wait_window "$CAPTION" >/dev/null || fail "no dialog window appeared"
sleep 0.3
expect_ends_quietly "$dialog" "the dialog" "$xvfb"
[[ $(cat "$SETTINGS_FILE") == "$before" ]] || fail "the settings file changed: $(cat "$SETTINGS_FILE")"
ls "$(dirname "$SETTINGS_FILE")" | grep -qv '^Kalodrin.ini$' && fail "files were left beside the settings"
echo "ok"
