#!/usr/bin/env bash
# A saver that nobody could see, or that no key could end, does not run: a
# window that never comes up at the screen's size (broken scale factors), a
# Qt platform that shows no window on the screen (one of them, vnc, would
# listen on a network port), a display that is not 24 or 32-bit TrueColor.
# Each ends within seconds with one line and status 1, never listens on a
# port, and leaves the lock free for the next saver.
source "$(dirname "$0")/lib.sh"
VEMU=$1

# Each case: the depth of the X screen, then the environment of the start.
cases=(
  "24 QT_SCALE_FACTOR=0"
  "24 QT_SCALE_FACTOR=-1"
  "24 QT_SCALE_FACTOR=nan"
  "24 QT_SCALE_FACTOR=1e9"
  "24 QT_QPA_PLATFORM=offscreen"
  "24 QT_QPA_PLATFORM=minimal"
  "24 QT_QPA_PLATFORM=vnc"
  "24 QT_QPA_PLATFORM=vnc:port=5917"
  "24 QT_QPA_PLATFORM=xcb;vnc"
  "8 QT_QPA_PLATFORM=xcb"
  "16 QT_QPA_PLATFORM=xcb"
)

depth_started=
for c in "${cases[@]}"; do
  depth=${c%% *}
  setting=${c#* }
  if [[ $depth != "$depth_started" ]]; then
    start_xvfb 800x600 "$depth"
    depth_started=$depth
  fi
  status=0
  env "$setting" timeout 20 strace -f -qq -e trace=bind,listen -o "$T_WORK/calls" \
    "$VEMU" >"$T_WORK/out" 2>"$T_WORK/err" || status=$?
  [[ $status -eq 1 ]] || fail "$setting on $depth bits: status $status; stderr: $(cat "$T_WORK/err")"
  [[ $(wc -l <"$T_WORK/err") -eq 1 && $(head -c 6 "$T_WORK/err") == "vemu: " ]] ||
    fail "$setting on $depth bits: not one line of explanation: $(head -c 2000 "$T_WORK/err")"
  echo "$setting on $depth bits: $(cat "$T_WORK/err")"
  ! grep -E '(bind|listen)\(' "$T_WORK/calls" ||
    fail "$setting on $depth bits: a socket was bound or listened on"
  [[ $(count_windows Form1) -eq 0 ]] || fail "$setting on $depth bits: a Form1 window is left"
done

# The lock was let go every time: a saver on a screen it can use runs.
start_xvfb
start_saver
expect_saver_kept "a start after the refused ones"
echo "ok"
