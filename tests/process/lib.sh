# Shared helpers for the process-level tests: each test sources this file and
# gets its own virtual X server, its own settings and runtime folders, and a
# cleanup that leaves no process behind.
set -euo pipefail

T_WORK=$(mktemp -d /tmp/vemu-test.XXXXXX)
T_PIDS=()
export XDG_CONFIG_HOME=$T_WORK/config
export XDG_RUNTIME_DIR=$T_WORK/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
SETTINGS_FILE=$XDG_CONFIG_HOME/Kalodrin/Kalodrin.ini

t_cleanup() {
  local pid
  for pid in "${T_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for pid in "${T_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$T_WORK"
}
trap t_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# start_xvfb [WxH]: a fresh X server on a free display; sets DISPLAY.
start_xvfb() {
  local size=${1:-800x600}
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$T_WORK/display" \
    >"$T_WORK/xvfb.log" 2>&1 &
  T_PIDS+=($!)
  local _
  for _ in $(seq 200); do
    [[ -s $T_WORK/display ]] && break
    sleep 0.05
  done
  [[ -s $T_WORK/display ]] || fail "Xvfb did not start: $(cat "$T_WORK/xvfb.log")"
  export DISPLAY=:$(head -n1 "$T_WORK/display")
}

# start_bg CMD...: runs a command in the background; its pid is in BG_PID.
start_bg() {
  "$@" &
  BG_PID=$!
  T_PIDS+=("$BG_PID")
}

# wait_window NAME [SECONDS]: waits for a mapped window whose name is exactly
# NAME; prints its id.
wait_window() {
  local name=$1 limit=${2:-10} id _
  for _ in $(seq $((limit * 20))); do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n1 || true)
    if [[ -n $id ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# count_windows NAME: how many mapped windows are named exactly NAME.
count_windows() {
  xdotool search --onlyvisible --name "^${1}\$" 2>/dev/null | wc -l
}

# wait_exit PID SECONDS: waits for a background process to end; its exit
# status is in EXIT_STATUS. Fails when it outlives the limit.
wait_exit() {
  local pid=$1 limit=$2 _
  for _ in $(seq $((limit * 20))); do
    if ! still_running "$pid"; then
      EXIT_STATUS=0
      wait "$pid" || EXIT_STATUS=$?
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# still_running PID: true while the process lives (an unreaped zombie has
# ended, though kill -0 still reaches it).
still_running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [[ -n $state && $state != Z ]]
}

# screenshot FILE: the whole screen as a PNG.
screenshot() {
  import -window root "$1"
}
