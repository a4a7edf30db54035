#!/usr/bin/env bash
# The saver inside a host's window, as XScreenSaver, xsecurelock and a
# settings preview start it: it fills the host's window and follows its size,
# leaves input to the host, takes no single-instance lock, dies of SIGTERM
# as hosts expect, and refuses a window id that does not read.
#   host_window.sh VEMU HOST_HELPER
source "$(dirname "$0")/lib.sh"
VEMU=$1
HOST=$2
start_xvfb 800x600

# wait_child HOST WxH: waits until the host has exactly one child window of
# that size at its origin; prints the child's id.
wait_child() {
  local _ children
  for _ in $(seq 100); do
    children=$(xwininfo -id "$1" -children | awk '/^ +0x/ {print $1, $(NF-1)}')
    if [[ $(wc -l <<<"$children") -eq 1 && ${children#* } == "$2+0+0" ]]; then
      echo "${children%% *}"
      return 0
    fi
    sleep 0.05
  done
  echo "children of $1: $children" >&2
  return 1
}

# pixels FILE WxH+X+Y: how many pixels of the area are lit (not black) and
# how many show the host's own magenta, as "LIT MAGENTA".
pixels() {
  convert "$1" -crop "$2" +repage -format %c histogram:info:- | awk '
    / #000000 / {next}
    { n = $1 + 0; lit += n }
    / #FF00FF / {magenta += n}
    END {print lit + 0, magenta + 0}'
}

# wait_drawn WxH+X+Y: waits until the area is lit somewhere and shows no
# magenta at all; leaves the last screenshot in $T_WORK/shot.png.
wait_drawn() {
  local _ counts
  for _ in $(seq 40); do
    screenshot "$T_WORK/shot.png"
    counts=$(pixels "$T_WORK/shot.png" "$1")
    [[ ${counts#* } -eq 0 && ${counts% *} -gt 0 ]] && return 0
    sleep 0.1
  done
  echo "lit and magenta pixels in $1: $counts" >&2
  return 1
}

# --- A host started with --window-id, as a settings preview does.
start_host 400 300 100 50
host1=$HOST_ID
start_bg "$VEMU" --window-id "$host1"
saver1=$BG_PID
wait_child "$host1" 400x300 >/dev/null || fail "the saver made no window filling the host"
wait_drawn 400x300+100+50 || fail "the saver does not cover and draw in the host's window"
# Nothing is drawn outside the host's window.
outside=$(convert "$T_WORK/shot.png" -fill black -draw 'rectangle 100,50 499,349' \
  -format '%[fx:maxima]' info:)
[[ $outside == 0 ]] || fail "the saver drew outside the host's window"
[[ $(count_windows Form1) -eq 0 ]] || fail "a full-screen Form1 appeared for a host window"

# The host grows: the saver's window follows, and the drawing spreads into
# the new area (center_x and screen_h follow the host).
xdotool windowsize "$host1" 600 500
wait_child "$host1" 600x500 >/dev/null || fail "the saver's window did not follow the host"
wait_drawn 600x500+100+50 || fail "the grown host is not covered"
spread=0
for _ in $(seq 30); do
  screenshot "$T_WORK/grown.png"
  right=$(pixels "$T_WORK/grown.png" 200x500+500+50)
  below=$(pixels "$T_WORK/grown.png" 600x200+100+350)
  if [[ ${right% *} -gt 0 && ${below% *} -gt 0 ]]; then
    spread=1
    break
  fi
  sleep 0.1
done
[[ $spread -eq 1 ]] || fail "nothing is drawn in the area the host grew by"

# The host owns the input: keys, buttons and the pointer do not end the saver.
xdotool mousemove 300 200 click 1 key a key Escape mousemove 350 250
sleep 0.5
still_running "$saver1" || fail "input ended a saver in a host's window"

# --- xsecurelock starts one saver per monitor with -root and a decimal id:
# no single-instance lock keeps the second from running.
start_host 200 150 600 0
host2=$HOST_ID
XSCREENSAVER_WINDOW=$((host2)) start_bg "$VEMU" -root
saver2=$BG_PID
wait_child "$host2" 200x150 >/dev/null || fail "a second saver did not start in its host"
wait_drawn 200x150+600+0 || fail "the second saver does not draw in its host"
still_running "$saver1" || fail "the first saver ended when the second started"

# SIGTERM ends each at once, by that signal (the shell's 128 + 15): a host
# logs any other end, status 0 included, as abnormal.
for pid in "$saver1" "$saver2"; do
  kill -TERM "$pid"
  wait_exit "$pid" 2 || fail "SIGTERM did not end the saver within 2 seconds"
  [[ $EXIT_STATUS -eq $((128 + 15)) ]] || fail "SIGTERM ended the saver with status $EXIT_STATUS"
done

# The host's window goes away without a word: nothing is left to draw into,
# and the saver ends quietly.
start_host 300 200 0 300
host3_pid=$BG_PID
start_bg "$VEMU" --window-id "$HOST_ID"
saver3=$BG_PID
wait_child "$HOST_ID" 300x200 >/dev/null || fail "a third saver did not start in its host"
kill -9 "$host3_pid"
wait "$host3_pid" 2>/dev/null || true
wait_exit "$saver3" 2 || fail "the saver outlived its host's window"
[[ $EXIT_STATUS -eq 0 ]] || fail "the saver ended with status $EXIT_STATUS when its host went"

# --- Ids that do not read are refused with one line and status 2, and a
# window that does not exist with one line and status 1; none waits.
refused() {
  local want=$1 status=0
  shift
  timeout 10 "$@" >"$T_WORK/out" 2>"$T_WORK/err" || status=$?
  [[ $status -eq $want ]] || fail "'$*' exited with $status, not $want: $(cat "$T_WORK/err")"
  [[ $(wc -l <"$T_WORK/err") -eq 1 && $(head -c 6 "$T_WORK/err") == "vemu: " ]] ||
    fail "'$*' did not explain itself in one line: $(cat "$T_WORK/err")"
}
XSCREENSAVER_WINDOW=0x1g refused 2 "$VEMU" --root
XSCREENSAVER_WINDOW=0 refused 2 "$VEMU" -root
XSCREENSAVER_WINDOW= refused 2 "$VEMU" -root
refused 2 "$VEMU" --window-id 4294967296
refused 2 "$VEMU" -window-id
refused 1 "$VEMU" --window-id 0x7ffffff0
[[ $(count_windows Form1) -eq 0 ]] || fail "a refused start opened Form1"
echo "ok"
