# Shared helpers for the process-level tests: each test sources this file and
# gets its own virtual X server, its own settings and runtime folders, and a
# cleanup that leaves no process behind.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/settings.sh"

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

# for_other_users FILE: prints the path of a copy of FILE, in this test's
# folder, that every user may read and run: what a test runs as another user
# must not come from the build or source tree, which may lie where only its
# owner may enter (a clone in /root, say).
for_other_users() {
  local shared=$T_WORK/shared
  chmod 711 "$T_WORK"
  mkdir -p "$shared"
  chmod 755 "$shared"
  cp "$1" "$shared/"
  chmod a+rX "$shared/$(basename "$1")"
  echo "$shared/$(basename "$1")"
}

# sanitized BINARY: whether BINARY was built with AddressSanitizer, whose
# allocator keeps memory a program has freed and whose leak check at exit
# takes seconds on a busy machine: what a test measures of memory or of the
# time to end means less there.
# (The whole list is read first: grep -q leaving the pipe early would end ldd
# by SIGPIPE, which pipefail takes for a failure, at random.)
sanitized() { [[ $(ldd "$1" 2>/dev/null) == *libasan* ]]; }

# dialog_rows_below: how far the settings dialog's buttons and bottom lie
# below where the dialog of the three settings has them, in pixels at 96 dots
# per inch: a row of 840 twips (56 pixels) for each further setting.
dialog_rows_below() {
  local count
  count=$(setting_count) || return 1
  echo $((56 * (count - 3)))
}

# start_xvfb [WxH [DEPTH]]: a fresh X server on a free display; sets DISPLAY.
# T_XVFB_OPTIONS, when set, are further options for it (split at spaces);
# T_XVFB_USER, when set, is the user it runs as (root only).
start_xvfb() {
  local started=yes
  # shellcheck disable=SC2086
  XVFB_USER=${T_XVFB_USER:-} xvfb_start "$T_WORK" "${1:-800x600}" "${2:-24}" ${T_XVFB_OPTIONS:-} || started=no
  T_PIDS+=("$XVFB_PID")
  [[ $started == yes ]] || fail "Xvfb did not start: $(cat "$T_WORK/xvfb.log")"
}

# in_own_mounts ARGS...: runs this test again, with ARGS, in a mount
# namespace of its own, so that it may mount over system folders and change
# nothing outside the test; in that run it returns at once.
# T_OWN_MOUNTS_UNDER, when set, is a command to start that run under (split at
# spaces).
in_own_mounts() {
  [[ -n ${VEMU_IN_OWN_MOUNTS:-} ]] && return 0
  # The temporary folder is this process's: the run inside makes its own.
  rm -rf "$T_WORK"
  trap - EXIT
  # shellcheck disable=SC2086
  exec env VEMU_IN_OWN_MOUNTS=1 unshare --mount --propagation private ${T_OWN_MOUNTS_UNDER:-} \
    bash "$0" "$@"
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

# start_wm: a small window manager (openbox) on the current display, for the
# behaviour that only shows with one; returns once it manages the screen.
start_wm() {
  start_bg openbox --sm-disable --config-file /dev/null >"$T_WORK/wm.log" 2>&1
  local _
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  fail "the window manager did not start: $(cat "$T_WORK/wm.log")"
}

# watch_windows: records from now on every window created or mapped on the
# display; windows_seen prints how many were.
watch_windows() {
  xev -root -event substructure >"$T_WORK/xev.log" 2>&1 &
  T_PIDS+=($!)
  local _
  for _ in $(seq 40); do
    [[ -s $T_WORK/xev.log ]] && break
    sleep 0.05
  done
  sleep 0.2
}
windows_seen() {
  grep -c -E '^(CreateNotify|MapNotify)' "$T_WORK/xev.log" || true
}

# screen_size: the X screen's size as WxH.
screen_size() {
  xwininfo -root | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w "x" h}'
}

# window_geometry ID: a window's position and size as WxH+X+Y.
window_geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ {x=$NF} /Absolute upper-left Y:/ {y=$NF}
    /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w "x" h "+" x "+" y}'
}

# brightest FILE: the largest channel value anywhere in an image (0 when black).
brightest() {
  convert "$1" -format '%[fx:int(255*max(maxima.r,max(maxima.g,maxima.b)))]' info:
}

# peak_green [WxH+X+Y]: the largest green value anywhere in the area (the
# whole screen by default) over a second and a half of frames. Green alone:
# the saver's blues and greens have it, a stand-in host's magenta has none.
peak_green() {
  local best=0 _ value
  for _ in $(seq 15); do
    screenshot "$T_WORK/peak.png"
    value=$(convert "$T_WORK/peak.png" ${1:+-crop "$1" +repage} -channel G -separate \
      -format '%[fx:int(255*maxima)]' info:)
    ((value > best)) && best=$value
    sleep 0.1
  done
  echo "$best"
}

# start_host W H X Y: a stand-in host window (vemu-test-host, in $HOST) that
# fills itself magenta (the saver draws no red); its id goes to HOST_ID, its
# pid to HOST_PID.
start_host() {
  local out=$T_WORK/host.$RANDOM _
  start_bg "$HOST" "$@" >"$out"
  HOST_PID=$BG_PID
  for _ in $(seq 100); do
    [[ -s $out ]] && break
    sleep 0.05
  done
  HOST_ID=$(head -n1 "$out")
  [[ -n $HOST_ID ]] || fail "the host helper printed no window id"
}

# start_saver [ARGS...]: the saver under test ($VEMU) in the background;
# waits for its window and puts the id in SAVER_WINDOW, the pid in SAVER_PID.
start_saver() {
  start_bg "$VEMU" "$@"
  SAVER_PID=$BG_PID
  SAVER_WINDOW=$(wait_window Form1 10) || fail "no Form1 window appeared"
}

# expect_saver_kept WHAT: the saver started last is still running a moment
# after WHAT happened.
expect_saver_kept() {
  sleep 0.5
  still_running "$SAVER_PID" || fail "$1 ended the saver"
}

# expect_saver_ended WHAT: the saver started last has ended, with status 0.
expect_saver_ended() {
  wait_exit "$SAVER_PID" 2 || fail "$1 did not end the saver"
  [[ $EXIT_STATUS -eq 0 ]] || fail "$1 ended the saver with status $EXIT_STATUS"
}
