#!/usr/bin/env bash
# Debian's XScreenSaver daemon runs Vemu as its one hack: after activation
# the screen shows Vemu's drawing, and deactivation ends the Vemu process
# by the daemon's SIGTERM, which the daemon does not log as abnormal.
#   xscreensaver.sh VEMU
source "$(dirname "$0")/lib.sh"
VEMU=$1
source "$(dirname "$0")/xss_lib.sh"
start_xvfb 800x600
xss_home
start_daemon
as_nobody xscreensaver-command -activate >/dev/null ||
  fail "xscreensaver-command -activate failed"
# By its path, which is this test's own: other tests may run savers too.
wait_hack "^$XSS_VEMU --root\$"
saver=$HACK_PID

# Drops and ripples on black: lit pixels, blue-green (no red), most of the
# screen black, and no Form1 of a full-screen saver.
wait_lit "$T_WORK/active.png"
[[ $(convert "$T_WORK/active.png" -channel R -separate -format '%[fx:maxima]' info:) == 0 ]] ||
  fail "a pixel has red in it: this is not Vemu's drawing"
black=$(convert "$T_WORK/active.png" -colorspace Gray -threshold 0 -negate -format '%[fx:mean]' info:)
awk -v f="$black" 'BEGIN { exit !(f > 0.9) }' || fail "the screen is not mostly black ($black)"
[[ $(count_windows Form1) -eq 0 ]] || fail "vemu opened a full-screen Form1 under XScreenSaver"
still_running "$saver" || fail "vemu ended while the saver was active"

end_and_expect_clean_end
echo "ok"
