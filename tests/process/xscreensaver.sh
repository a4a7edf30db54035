#!/usr/bin/env bash
# Debian's XScreenSaver daemon runs Vemu as its one hack: after activation
# the screen shows Vemu's drawing, and after deactivation the Vemu process
# has ended. XScreenSaver refuses to run as root, so the daemon runs as the
# unprivileged user nobody, with its home and runtime folders in this test's
# temporary folder.
#   xscreensaver.sh VEMU
source "$(dirname "$0")/lib.sh"
VEMU=$1
command -v xscreensaver >/dev/null || fail "xscreensaver is not installed"
[[ $(id -u) -eq 0 ]] || fail "this test runs the daemon as nobody and must start as root"
start_xvfb 800x600

# Everything nobody uses lies in a folder of its own; the saver is copied
# there so that it can be run whatever the build tree's permissions.
chmod 711 "$T_WORK"
home=$T_WORK/nobody
mkdir -p "$home/runtime" "$home/bin"
cp "$VEMU" "$home/bin/vemu"
cat >"$home/.xscreensaver" <<EOT
mode: one
selected: 0
timeout: 0:30:00
cycle: 0:00:00
lock: False
splash: False
fade: False
unfade: False
dpmsEnabled: False
programs: $home/bin/vemu --root \\n
EOT
chown -R nobody:nogroup "$home"
chmod 700 "$home/runtime"

as_nobody() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$home" XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin "$@"
}

start_bg as_nobody xscreensaver -no-splash -verbose >"$T_WORK/daemon.log" 2>&1
for _ in $(seq 100); do
  as_nobody xscreensaver-command -time >/dev/null 2>&1 && break
  sleep 0.05
done
as_nobody xscreensaver-command -time >/dev/null 2>&1 ||
  fail "the daemon did not start: $(tail -5 "$T_WORK/daemon.log")"

as_nobody xscreensaver-command -activate >/dev/null ||
  fail "xscreensaver-command -activate failed"
saver=
for _ in $(seq 100); do
  # By its path, which is this test's own: other tests may run savers too.
  saver=$(pgrep -u nobody -f "^$home/bin/vemu --root" | head -n1 || true)
  [[ -n $saver ]] && break
  sleep 0.05
done
[[ -n $saver ]] || fail "the daemon did not start vemu: $(tail -5 "$T_WORK/daemon.log")"

# Drops and ripples on black: lit pixels, blue-green (no red), most of the
# screen black, and no Form1 of a full-screen saver.
drawn=0
for _ in $(seq 40); do
  screenshot "$T_WORK/active.png"
  if [[ $(brightest "$T_WORK/active.png") -gt 0 ]]; then
    drawn=1
    break
  fi
  sleep 0.1
done
[[ $drawn -eq 1 ]] || fail "nothing is drawn while the saver is active: $(tail -5 "$T_WORK/daemon.log")"
[[ $(convert "$T_WORK/active.png" -channel R -separate -format '%[fx:maxima]' info:) == 0 ]] ||
  fail "a pixel has red in it: this is not Vemu's drawing"
black=$(convert "$T_WORK/active.png" -colorspace Gray -threshold 0 -negate -format '%[fx:mean]' info:)
awk -v f="$black" 'BEGIN { exit !(f > 0.9) }' || fail "the screen is not mostly black ($black)"
[[ $(count_windows Form1) -eq 0 ]] || fail "vemu opened a full-screen Form1 under XScreenSaver"
still_running "$saver" || fail "vemu ended while the saver was active"

as_nobody xscreensaver-command -deactivate >/dev/null ||
  fail "xscreensaver-command -deactivate failed"
for _ in $(seq 60); do
  still_running "$saver" || break
  sleep 0.05
done
still_running "$saver" && fail "vemu still runs 3 seconds after deactivation"
echo "ok"
