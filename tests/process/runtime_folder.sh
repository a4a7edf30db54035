#!/usr/bin/env bash
# XDG_RUNTIME_DIR relative or unset: Qt would make the relative folder in the
# working folder, and warn at every start when it is unset. The program hands
# Qt its own private folder instead, for the saver, the dialog and a host's
# window alike.
source "$(dirname "$0")/lib.sh"
VEMU=$1
HOST=$2
CAPTION='スクリーンセーバー　Vemu　設定画面'
export HOME=$T_WORK/home
mkdir -p "$HOME" "$T_WORK/cwd"
cd "$T_WORK/cwd"
start_xvfb

# run WHAT: starts WHAT (saver, dialog or host) with the current
# environment, waits for its window, ends it and checks what it left.
run() {
  local what=$1 pid
  case $what in
    saver)
      start_bg "$VEMU" 2>"$T_WORK/stderr"
      pid=$BG_PID
      wait_window Form1 10 >/dev/null || fail "$what: no window: $(cat "$T_WORK/stderr")"
      ;;
    dialog)
      start_bg "$VEMU" /c 2>"$T_WORK/stderr"
      pid=$BG_PID
      wait_window "$CAPTION" 10 >/dev/null || fail "$what: no window: $(cat "$T_WORK/stderr")"
      ;;
    host)
      start_host 320 200 0 0
      start_bg "$VEMU" -window-id "$HOST_ID" 2>"$T_WORK/stderr"
      pid=$BG_PID
      sleep 1.5
      ;;
  esac
  still_running "$pid" || fail "$what ($RUNTIME_CASE): ended: $(cat "$T_WORK/stderr")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  [[ $what == host ]] && kill "$HOST_PID"
  [[ -z $(ls -A "$T_WORK/cwd") ]] ||
    fail "$what ($RUNTIME_CASE): made in the working folder: $(ls -A "$T_WORK/cwd")"
  ! grep -q XDG_RUNTIME_DIR "$T_WORK/stderr" ||
    fail "$what ($RUNTIME_CASE): Qt warned: $(cat "$T_WORK/stderr")"
}

for RUNTIME_CASE in relative unset; do
  if [[ $RUNTIME_CASE == relative ]]; then
    export XDG_RUNTIME_DIR=stray
  else
    unset XDG_RUNTIME_DIR
  fi
  for what in saver dialog host; do run "$what"; done
done
echo "ok"
