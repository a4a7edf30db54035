#!/usr/bin/env bash
# What the running saver costs: starts build/vemu in its own virtual X server
# at the given size and settings, lets it warm up, then prints the processor
# time of the saver and of the X server over the measured seconds, as percent
# of one core, and the saver's peak resident memory.
#
#   bench/measure-cpu.sh [-s WxH] [-o drops] [-p fineness] [-c brightness]
#                        [-w warm-up seconds] [-t seconds] [-r runs] [-b vemu]
#
# With -r N it runs N times and prints each run and the medians. Needs only
# Xvfb and procps (Debian: xvfb, procps), and a kernel with schedstat.
set -euo pipefail
cd "$(dirname "$0")/.."

size=1920x1080
object=200
per=40
co=255
warm=3
seconds=20
runs=1
vemu=${VEMU_BUILD_DIR:-build}/vemu
while getopts s:o:p:c:w:t:r:b:h opt; do
  case $opt in
    s) size=$OPTARG ;;
    o) object=$OPTARG ;;
    p) per=$OPTARG ;;
    c) co=$OPTARG ;;
    w) warm=$OPTARG ;;
    t) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    b) vemu=$OPTARG ;;
    *)
      sed -n '2,12p' "$0" >&2
      exit 2
      ;;
  esac
done
[[ -x $vemu ]] || {
  echo "measure-cpu: no saver at $vemu (build it first: cmake --build build --target vemu)" >&2
  exit 1
}
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || {
  echo "measure-cpu: size must be WIDTHxHEIGHT, not $size" >&2
  exit 2
}

work=$(mktemp -d /tmp/vemu-measure.XXXXXX)
xvfb_pid=
vemu_pid=
stop() {
  if [[ -n $vemu_pid ]]; then
    kill -9 "$vemu_pid" 2>/dev/null || true
    wait "$vemu_pid" 2>/dev/null || true
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  vemu_pid=
  xvfb_pid=
  return 0
}
trap 'stop; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
source scripts/lib/settings.sh
write_settings "$XDG_CONFIG_HOME/Kalodrin/Kalodrin.ini" --drops "$object" --fineness "$per" \
  --brightness "$co"

source "$(dirname "$0")/cpu-lib.sh"

one_run() {
  start_xvfb "$size" "$work"
  xvfb_pid=$XVFB_PID
  "$vemu" /s >"$work/vemu.log" 2>&1 &
  vemu_pid=$!
  sleep "$warm"
  kill -0 "$vemu_pid" 2>/dev/null || {
    echo "measure-cpu: the saver ended during the warm-up: $(cat "$work/vemu.log")" >&2
    exit 1
  }
  local v0 x0 t0 v1 x1 t1
  t0=$(uptime_ms)
  v0=$(cpu_snapshot "$vemu_pid")
  x0=$(cpu_snapshot "$xvfb_pid")
  sleep "$seconds"
  t1=$(uptime_ms)
  v1=$(cpu_snapshot "$vemu_pid")
  x1=$(cpu_snapshot "$xvfb_pid")
  local hwm
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$vemu_pid/status")
  stop
  local ms=$((t1 - t0))
  # percent of one core = ns / (ms * 10^6) * 100
  RESULT=$(awk -v v="$(cpu_ns_between "$v0" "$v1")" -v x="$(cpu_ns_between "$x0" "$x1")" \
    -v ms="$ms" -v hwm="$hwm" 'BEGIN { printf "%.2f %.2f %.1f\n", v / ms / 10000, x / ms / 10000, hwm / 1024 }')
}

echo "size $size, settings $object/$per/$co, ${warm} s warm-up, ${seconds} s measured, $runs run(s)"
printf '%-6s %10s %10s %14s\n' run 'saver %' 'Xvfb %' 'saver peak MB'
results=()
for i in $(seq "$runs"); do
  one_run
  r=$RESULT
  results+=("$r")
  read -r a b c <<<"$r"
  printf '%-6s %10s %10s %14s\n' "$i" "$a" "$b" "$c"
done
if ((runs > 1)); then
  printf '%-6s %10s %10s %14s\n' median \
    "$(printf '%s\n' "${results[@]}" | awk '{print $1}' | median)" \
    "$(printf '%s\n' "${results[@]}" | awk '{print $2}' | median)" \
    "$(printf '%s\n' "${results[@]}" | awk '{print $3}' | median)"
fi
