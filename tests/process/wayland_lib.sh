# shellcheck shell=bash
# Shared by the tests that run the saver under a real Wayland compositor
# (Debian's sway on its headless backend, or weston's). Sway refuses to run as
# root, so under root the compositor, the saver and every client run as the
# unprivileged user nobody; otherwise as the user running the tests. Each test
# has its own runtime folder (the compositor's socket and the saver's lock)
# under its work folder. Sourced after lib.sh, with RENDER (vemu-render) and
# CAPTURE (vemu-test-capture) set.
for tool in sway swaymsg grim wtype; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/test-packages.txt)"
done

W_HOME=$T_WORK/home
W_RUNTIME=$W_HOME/runtime
mkdir -p "$W_RUNTIME" "$W_HOME/bin" "$W_HOME/.config"
chmod 711 "$T_WORK"
# The programs are run from here, whatever the build tree's permissions.
W_VEMU=$W_HOME/bin/vemu
cp "$VEMU" "$W_VEMU"
if [[ $(id -u) -eq 0 ]]; then
  chown -R nobody:nogroup "$W_HOME"
  W_AS=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
  W_AS=()
fi
chmod 700 "$W_RUNTIME"
W_DISPLAY=

# as_user CMD...: runs a command as the compositor's user, in its session.
as_user() {
  ${W_EXEC:+exec} "${W_AS[@]}" env -i HOME="$W_HOME" XDG_RUNTIME_DIR="$W_RUNTIME" \
    XDG_CONFIG_HOME="$W_HOME/.config" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    ${W_DISPLAY:+WAYLAND_DISPLAY=$W_DISPLAY} ${SWAYSOCK:+SWAYSOCK=$SWAYSOCK} \
    ${W_ENV:+"${W_ENV[@]}"} "$@"
}

# wait_until SECONDS CMD...: runs the command every 0.1 s until it succeeds;
# fails when it has not within the limit (of time, however long each try
# takes: a capture of a large output is slow).
wait_until() {
  local end=$((SECONDS + $1))
  shift
  while :; do
    "$@" && return 0
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# start_sway CONFIG_LINES...: headless sway on its software renderer, with
# the lines as its configuration; returns once it answers swaymsg. Sets
# W_DISPLAY and SWAYSOCK.
start_sway() {
  local config=$W_HOME/sway.config line
  : >"$config"
  for line in "$@"; do echo "$line" >>"$config"; done
  chown "${W_AS[@]:+nobody:nogroup}" "$config" 2>/dev/null || true
  W_DISPLAY=wayland-vemu
  SWAYSOCK=$W_RUNTIME/sway.sock
  start_user_bg WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    WAYLAND_DISPLAY= SWAYSOCK="$SWAYSOCK" sway --config "$config" >"$T_WORK/sway.log" 2>&1
  SWAY_PID=$BG_PID
  # Sway names its socket itself: the first free wayland-N in the runtime
  # folder, which is this test's alone.
  wait_until 30 sway_answers || fail "sway did not start: $(tail -5 "$T_WORK/sway.log")"
}
sway_answers() {
  local socket
  [[ -S $SWAYSOCK ]] || return 1
  socket=$(cd "$W_RUNTIME" && ls wayland-[0-9]* 2>/dev/null | grep -v lock | head -n1) || return 1
  [[ -n $socket ]] || return 1
  W_DISPLAY=$socket
  as_user swaymsg -t get_version >/dev/null 2>&1
}

# start_weston [WIDTH HEIGHT]: weston on its headless backend and pixman
# renderer, one output (800x600 unless given), its debugging protocols (the
# screenshooter) on; returns once its socket is up. Sets W_DISPLAY and
# WESTON_PID; stop_compositor ends it.
start_weston() {
  W_DISPLAY=wayland-weston
  start_user_bg weston --backend=headless-backend.so --use-pixman --debug --width="${1:-800}" \
    --height="${2:-600}" --socket="$W_DISPLAY" --idle-time=0 >"$T_WORK/weston.log" 2>&1
  WESTON_PID=$BG_PID
  wait_until 30 test -S "$W_RUNTIME/$W_DISPLAY" ||
    fail "weston did not start: $(tail -5 "$T_WORK/weston.log")"
}

# stop_compositor PID: ends a compositor this test started and waits for it.
stop_compositor() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# output_rect NAME: the output's place and size in sway's layout, WxH+X+Y;
# nothing while sway does not answer.
output_rect() {
  as_user swaymsg -r -t get_outputs 2>/dev/null |
    python3 2>/dev/null -c 'import json,sys
for o in json.load(sys.stdin):
    if o["name"] == sys.argv[1]:
        r = o["rect"]; print("%dx%d+%d+%d" % (r["width"], r["height"], r["x"], r["y"]))' "$1"
}

# capture FILE [GRIM_OPTIONS...]: the screen of one output (-o NAME) or all.
capture() {
  local file=$1
  shift
  as_user grim "$@" - >"$file"
}

# frame_of CAPTURE SIZE FROM TO: a frame k in FROM..TO that vemu-render
# ($RENDER) draws at SIZE with the test's settings and the capture equals, or
# nothing. Of several, the one nearest to where the saver should be by now
# (W_GUESS when set; otherwise one frame a 60 ms bucket since it started, as
# W_START_MS says). The frames' checksums are kept for the next look
# (frame_sums).
frame_of() {
  local sum guess
  guess=${W_GUESS:-$((($(now_ms) - W_START_MS) / 60))}
  ((guess < $3)) && guess=$3
  ((guess > $4)) && guess=$4
  sum=$(image_sum "$1") || fail "no checksum of the capture $1"
  frame_match "$2" "$3" "$4" "$sum" "$guess" || fail "no checksums of vemu-render's frames at $2"
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
W_START_MS=$(now_ms)
# The settings of every test: the largest scene, so stale pixels would show.
W_SETTINGS="--drops 200 --fineness 40 --brightness 255"
source "$(dirname "${BASH_SOURCE[0]}")/../support/frame_sums.sh"
# shellcheck disable=SC2206
SUMS_RENDER=$RENDER SUMS_CAPTURE=$CAPTURE SUMS_SETTINGS=($W_SETTINGS)

# capture_frame NAME SIZE FROM TO [GRIM_OPTIONS...]: captures until a capture is
# a whole frame in FROM..TO (a compositor may be caught between two); prints k.
capture_frame() {
  local name=$1 size=$2 from=$3 to=$4 i k
  shift 4
  for i in 1 2 3 4 5; do
    capture "$T_WORK/$name-$i.png" "$@"
    k=$(frame_of "$T_WORK/$name-$i.png" "$size" "$from" "$to")
    if [[ -n $k ]]; then
      cp "$T_WORK/$name-$i.png" "$T_WORK/$name.png"
      echo "$k"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# start_user_bg CMD...: as_user in the background; BG_PID is the command's own
# pid (the subshell becomes it), so signals and exit statuses are its own.
start_user_bg() {
  (W_EXEC=1 as_user "$@") &
  BG_PID=$!
  T_PIDS+=("$BG_PID")
}

# start_wayland_saver [ARGS...]: the saver as the compositor's user, with the
# test's settings; its pid goes to SAVER_PID, its messages to saver.log.
start_wayland_saver() {
  # shellcheck disable=SC2086
  W_START_MS=$(now_ms)
  start_user_bg "$W_VEMU" $W_SETTINGS "$@" 2>>"$T_WORK/saver.log"
  SAVER_PID=$BG_PID
}

