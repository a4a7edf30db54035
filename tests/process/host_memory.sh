#!/usr/bin/env bash
# The image memory of the saver in a host's window follows the host's size
# down as well as up: a host that was huge for a moment leaves nothing of it
# resident. Played with frames from shared memory and through Qt.
#   host_memory.sh VEMU HOST_HELPER
source "$(dirname "$0")/lib.sh"
VEMU=$1
HOST=$2
start_xvfb 800x600

# resident PID: the process's resident memory in MiB, shared pages included.
resident() { awk '/^VmRSS:/ {print int($2 / 1024)}' "/proc/$1/status"; }

# wait_child_size HOST WxH: until the host's one child window has that size.
wait_child_size() {
  local _
  for _ in $(seq 100); do
    [[ $(xwininfo -id "$1" -children | awk '/^ +0x/ {print $(NF-1)}') == "$2+0+0" ]] && return 0
    sleep 0.05
  done
  return 1
}

for mode in direct no_shm; do
  # A sanitizer build would hold freed memory back in its quarantine.
  env_for_mode=("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0")
  [[ $mode == no_shm ]] && env_for_mode+=(VEMU_NO_SHM=1)
  out=$T_WORK/host-$mode
  start_bg "$HOST" 640 480 0 0 >"$out"
  host_pid=$BG_PID
  for _ in $(seq 100); do [[ -s $out ]] && break; sleep 0.05; done
  host=$(head -n1 "$out")
  [[ -n $host ]] || fail "$mode: the host helper printed no window id"
  start_bg env "${env_for_mode[@]}" "$VEMU" --window-id "$host"
  saver=$BG_PID
  wait_child_size "$host" 640x480 || fail "$mode: the saver made no window filling the host"
  sleep 1
  small=$(resident "$saver")

  xdotool windowsize "$host" 8000 8000
  wait_child_size "$host" 8000x8000 || fail "$mode: the saver did not follow the host up"
  sleep 1
  large=$(resident "$saver")
  # 8000 by 8000 pixels of 4 bytes: the image alone is 244 MiB.
  [[ $large -gt $((small + 200)) ]] || fail "$mode: $large MiB at 8000x8000, $small MiB at first"

  xdotool windowsize "$host" 640 480
  wait_child_size "$host" 640x480 || fail "$mode: the saver did not follow the host down"
  sleep 1
  back=$(resident "$saver")
  echo "$mode: resident $small MiB at 640x480, $large MiB at 8000x8000, $back MiB back at 640x480"
  if sanitized "$VEMU"; then
    # The sanitizer's allocator keeps some of what was freed for itself: the
    # huge image must still have gone back.
    [[ $back -lt $((large - 150)) ]] || fail "$mode: $back MiB resident back at 640x480, $large MiB at 8000x8000"
  else
    [[ $back -lt $((small + 20)) ]] || fail "$mode: $back MiB resident back at 640x480, $small MiB at first"
  fi
  still_running "$saver" || fail "$mode: the saver ended"
  kill -TERM "$saver"
  wait_exit "$saver" 2 || fail "$mode: SIGTERM did not end the saver"
  kill -9 "$host_pid"
done
echo "ok"
