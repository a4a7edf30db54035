#!/usr/bin/env bash
# What the saver costs beside its peers, in one run: every subject runs in a
# display server of its own (an X server, or a headless sway), one after the
# other in interleaved rounds (so that a slow minute of the machine falls on
# all of them alike), and the medians of the rounds are printed with each
# subject's ratio to the first.
#
#   bench/side-by-side.sh [-s "WxH WxH..."] [-o drops] [-p fineness] [-c brightness]
#                         [-w warm-up seconds] [-t seconds] [-r rounds]
#
# Subjects, in this order: the Linux saver (build/vemu), vemu.scr under Wine
# (build-win/vemu.scr; every process of its Wine prefix, the Wine server
# among them), the idle client floor (build/idle_client), and XScreenSaver's
# qix and helix (Debian: apt-get install xscreensaver-data-extra) on the root
# window with their own defaults; then under Debian's sway, headless on its
# software renderer with one output of the size: the native Wayland saver,
# the Qt saver on Qt's Wayland platform (qt6-wayland), and sway alone (the
# idle compositor floor). Sway refuses root: under root, sway and its
# subjects run as nobody. Run as root, the Linux saver also runs through Qt's
# own painting (VEMU_NO_SHM=1) and with its Xvfb run by nobody, which offers
# MIT-SHM but cannot attach the saver's memory (as a display on another
# machine cannot). A subject whose program is missing is left out with a note.
# Figures are percent of one core over the measured seconds: the subject's
# processes, its display server, and both together (each a median of its
# own, so the total's median need not be the sum of the other two), and the
# megabytes a second the subject wrote to its display server's socket.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/cpu-lib.sh

sizes="1920x1080 3840x2160"
object=200
per=40
co=255
warm=5
seconds=10
rounds=3
while getopts s:o:p:c:w:t:r:h opt; do
  case $opt in
    s) sizes=$OPTARG ;;
    o) object=$OPTARG ;;
    p) per=$OPTARG ;;
    c) co=$OPTARG ;;
    w) warm=$OPTARG ;;
    t) seconds=$OPTARG ;;
    r) rounds=$OPTARG ;;
    *)
      sed -n '2,20p' "$0" >&2
      exit 2
      ;;
  esac
done
for size in $sizes; do
  [[ $size =~ ^[0-9]+x[0-9]+$ ]] || {
    echo "side-by-side: sizes must be WIDTHxHEIGHT, not $size" >&2
    exit 2
  }
done

linux_build=${VEMU_BUILD_DIR:-build}
win_build=${VEMU_WIN_BUILD_DIR:-build-win}
hacks=/usr/libexec/xscreensaver

work=$(mktemp -d /tmp/vemu-side.XXXXXX)
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb
# Only Wine's processes carry the prefix in their environment: that is how
# they are found.
prefix=$work/prefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
source scripts/lib/settings.sh
write_settings "$XDG_CONFIG_HOME/Kalodrin/Kalodrin.ini" --drops "$object" --fineness "$per" \
  --brightness "$co"

SUBJECT_PID=
XVFB_PID=
SWAY_PID=
stop() {
  if [[ -n $SUBJECT_PID ]]; then
    kill -9 "$SUBJECT_PID" 2>/dev/null || true
    wait "$SUBJECT_PID" 2>/dev/null || true
  fi
  # Every process of the prefix ends with its server.
  [[ -f $prefix/system.reg ]] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  if [[ -n $XVFB_PID ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  if [[ -n $SWAY_PID ]]; then
    kill "$SWAY_PID" 2>/dev/null || true
    wait "$SWAY_PID" 2>/dev/null || true
  fi
  SUBJECT_PID=
  XVFB_PID=
  SWAY_PID=
  return 0
}

# Sway and its clients: as nobody under root, with a home and runtime folder
# of their own and the same settings file.
sway_home=$work/sway
mkdir -p "$sway_home/runtime" "$sway_home/config/Kalodrin" "$sway_home/bin"
cp "$XDG_CONFIG_HOME/Kalodrin/Kalodrin.ini" "$sway_home/config/Kalodrin/"
[[ -x $linux_build/vemu ]] && cp "$linux_build/vemu" "$sway_home/bin/vemu"
sway_as=()
if [[ $(id -u) -eq 0 ]]; then
  chmod 711 "$work"
  chown -R nobody:nogroup "$sway_home"
  sway_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$sway_home/runtime"
as_sway_user() {
  "${sway_as[@]}" env -i HOME="$sway_home" XDG_RUNTIME_DIR="$sway_home/runtime" \
    XDG_CONFIG_HOME="$sway_home/config" PATH=/usr/bin:/bin SWAYSOCK="$sway_home/runtime/ipc" \
    ${SWAY_DISPLAY:+WAYLAND_DISPLAY=$SWAY_DISPLAY} "$@"
}

# start_sway SIZE: headless sway with one output of SIZE; sets SWAY_PID and
# SWAY_DISPLAY.
start_sway() {
  local config=$sway_home/sway.config _ socket
  printf 'xwayland disable\noutput HEADLESS-1 mode %s\n' "$1" >"$config"
  SWAY_DISPLAY=
  rm -f "$sway_home/runtime/ipc"
  (exec "${sway_as[@]}" env -i HOME="$sway_home" XDG_RUNTIME_DIR="$sway_home/runtime" \
    PATH=/usr/bin:/bin SWAYSOCK="$sway_home/runtime/ipc" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway --config "$config") \
    >"$work/sway.log" 2>&1 &
  SWAY_PID=$!
  for _ in $(seq 300); do
    socket=$(cd "$sway_home/runtime" && ls wayland-[0-9]* 2>/dev/null | grep -v lock | head -n1 || true)
    if [[ -n $socket && -S $sway_home/runtime/ipc ]] &&
      as_sway_user swaymsg -r -t get_outputs 2>/dev/null | grep -q "\"width\": ${1%x*},"; then
      SWAY_DISPLAY=$socket
      return 0
    fi
    sleep 0.1
  done
  echo "side-by-side: sway did not start at $1: $(tail -n3 "$work/sway.log")" >&2
  exit 1
}
trap 'stop; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# name|command|how its processes are found: "pid" (the one started) or
# "wine" (every process of the prefix)|the user its Xvfb runs as (empty: this
# one).
subjects=()
add() {
  if [[ -x $2 ]]; then
    subjects+=("$1|$2 ${3:-}|${4:-pid}|${5:-}")
  else
    echo "side-by-side: leaving out $1: no $2" >&2
  fi
}
add "saver (Linux)" "$linux_build/vemu" /s
if command -v wine >/dev/null && [[ -f $win_build/vemu.scr ]]; then
  # The prefix once, with the same settings in the registry.
  WINEPREFIX=$prefix bash tests/win32/prepare_prefix.sh
  for kv in "Object Object $object" "Object Per $per" "Color Co $co"; do
    read -r section key value <<<"$kv"
    DISPLAY= WINEPREFIX=$prefix wine reg add "HKCU\\Software\\Kalodrin\\$section" /v "$key" /t REG_SZ /d "$value" \
      /f >/dev/null 2>&1
  done
  WINEPREFIX=$prefix wineserver -w
  subjects+=("vemu.scr (Wine)|env WINEPREFIX=$prefix wine $win_build/vemu.scr /s|wine")
else
  echo "side-by-side: leaving out vemu.scr: no Wine or no $win_build/vemu.scr" >&2
fi
add "idle client (floor)" "$linux_build/idle_client"
add "qix" "$hacks/qix" -root
add "helix" "$hacks/helix" -root
if [[ $(id -u) -eq 0 && -x $linux_build/vemu ]]; then
  subjects+=("saver, through Qt|env VEMU_NO_SHM=1 $linux_build/vemu /s|pid|")
  subjects+=("saver, attach refused|$linux_build/vemu /s|pid|nobody")
fi
if command -v sway >/dev/null && [[ -x $sway_home/bin/vemu ]]; then
  subjects+=("saver (Wayland)|$sway_home/bin/vemu /s|sway")
  if compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland*" >/dev/null; then
    subjects+=("saver (Qt Wayland)|env VEMU_QT_WAYLAND=1 QT_QPA_PLATFORM=wayland $sway_home/bin/vemu /s|sway")
  else
    echo "side-by-side: leaving out the Qt Wayland saver: no qt6-wayland" >&2
  fi
  subjects+=("sway alone (floor)||sway")
else
  echo "side-by-side: leaving out the Wayland subjects: no sway" >&2
fi

# The processes measured for a subject.
processes_of() {
  if [[ $1 == wine ]]; then
    grep -lzx "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
  else
    echo "$SUBJECT_PID"
  fi
}

# one_round SIZE SUBJECT: prints "own% server% MB/s".
one_round() {
  local name command how user server
  IFS='|' read -r name command how user <<<"$2"
  if [[ $how == sway ]]; then
    start_sway "$1"
    server=$SWAY_PID
    if [[ -n $command ]]; then
      # shellcheck disable=SC2086
      (exec "${sway_as[@]}" env -i HOME="$sway_home" XDG_RUNTIME_DIR="$sway_home/runtime" \
        XDG_CONFIG_HOME="$sway_home/config" PATH=/usr/bin:/bin WAYLAND_DISPLAY="$SWAY_DISPLAY" \
        $command) >"$work/subject.log" 2>&1 &
      SUBJECT_PID=$!
    fi
    how=pid
  else
    start_xvfb "$1" "$work" "$user"
    server=$XVFB_PID
    # shellcheck disable=SC2086
    $command >"$work/subject.log" 2>&1 &
    SUBJECT_PID=$!
  fi
  sleep "$warm"
  [[ -z $command ]] || kill -0 "$SUBJECT_PID" 2>/dev/null || {
    echo "side-by-side: $name ended during the warm-up: $(tail -n3 "$work/subject.log")" >&2
    exit 1
  }
  local t0 t1 s0 s1 x0 x1
  t0=$(uptime_ms)
  # shellcheck disable=SC2046
  s0=$(cpu_snapshot $(processes_of "$how"))
  x0=$(cpu_snapshot "$server")
  # shellcheck disable=SC2046
  r0=$(bytes_written $(processes_of "$how"))
  sleep "$seconds"
  t1=$(uptime_ms)
  # shellcheck disable=SC2046
  s1=$(cpu_snapshot $(processes_of "$how"))
  x1=$(cpu_snapshot "$server")
  # shellcheck disable=SC2046
  r1=$(bytes_written $(processes_of "$how"))
  stop
  echo "$(percent "$(cpu_ns_between "$s0" "$s1")" $((t1 - t0))) $(percent "$(cpu_ns_between "$x0" "$x1")" $((t1 - t0))) \
$(awk -v b=$((r1 - r0)) -v ms=$((t1 - t0)) 'BEGIN { printf "%.3f", b / ms / 1000 }')"
}

echo "settings $object/$per/$co, $rounds interleaved round(s) of ${seconds} s after ${warm} s warm-up,"
echo "medians, percent of one core; $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
for size in $sizes; do
  declare -A own=() xvfb=() total=() sent=()
  for round in $(seq "$rounds"); do
    for s in "${subjects[@]}"; do
      read -r a b m <<<"$(one_round "$size" "$s")"
      own[$s]+="$a "
      xvfb[$s]+="$b "
      sent[$s]+="$m "
      total[$s]+="$(awk -v a="$a" -v b="$b" 'BEGIN { print a + b }') "
    done
    echo "  $size: round $round of $rounds done" >&2
  done
  echo
  echo "size $size"
  printf '%-22s %9s %9s %9s %9s %9s\n' subject 'own %' 'server %' 'total %' ratio 'MB/s sent'
  first=
  for s in "${subjects[@]}"; do
    o=$(tr ' ' '\n' <<<"${own[$s]}" | grep . | median)
    x=$(tr ' ' '\n' <<<"${xvfb[$s]}" | grep . | median)
    t=$(tr ' ' '\n' <<<"${total[$s]}" | grep . | median)
    m=$(tr ' ' '\n' <<<"${sent[$s]}" | grep . | median)
    [[ -z $first ]] && first=$t
    printf '%-22s %9.2f %9.2f %9.2f %9s %9.3f\n' "${s%%|*}" "$o" "$x" "$t" \
      "$(awk -v t="$t" -v f="$first" 'BEGIN { if (f > 0) printf "%.2f", t / f; else print "-" }')" "$m"
  done
  unset own xvfb total sent
done
