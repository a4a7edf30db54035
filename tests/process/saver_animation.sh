#!/usr/bin/env bash
# The running saver animates: the captured screen shows blue-green streaks and
# ripples on black and changes from one moment to the next; between frames it
# sleeps instead of spinning; a key press still ends it.
source "$(dirname "$0")/lib.sh"
VEMU=$1
start_xvfb 800x600

start_saver
sleep 2
screenshot "$T_WORK/a.png"
sleep 0.3
screenshot "$T_WORK/b.png"


# Red is 0 everywhere; whatever is lit is bluer than it is green.
[[ $(convert "$T_WORK/a.png" -channel R -separate -format '%[fx:maxima]' info:) == 0 ]] ||
  fail "a pixel on the screen has red in it"
[[ $(convert "$T_WORK/a.png" -fx 'b>0 && g>=b ? 1 : 0' -format '%[fx:maxima]' info:) == 0 ]] ||
  fail "a lit pixel is not bluer than green"
# Streaks fall through the upper half; ripples lie on the ground below the
# middle of the screen.
lit_upper=$(convert "$T_WORK/a.png" -crop 800x300+0+0 -channel B -separate -format '%[fx:mean>0]' info:)
lit_lower=$(convert "$T_WORK/a.png" -crop 800x300+0+300 -channel B -separate -format '%[fx:mean>0]' info:)
[[ $lit_upper == 1 && $lit_lower == 1 ]] || fail "no streaks above or no ripples below the middle"
# Mostly black.
black=$(convert "$T_WORK/a.png" -colorspace Gray -threshold 0 -negate -format '%[fx:mean]' info:)
awk -v f="$black" 'BEGIN { exit !(f > 0.9) }' || fail "the screen is not mostly black ($black)"
difference=$(compare -metric AE "$T_WORK/a.png" "$T_WORK/b.png" null: 2>&1 || true)
[[ ${difference%% *} -gt 0 ]] || fail "the picture did not change"

# Processor time over 3 seconds, as a share of one core.
ticks() { awk '{ print $14 + $15 }' "/proc/$SAVER_PID/stat"; }
before=$(ticks)
sleep 3
after=$(ticks)
share=$(awk -v a="$before" -v b="$after" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "%.1f", (b - a) / hz / 3 * 100 }')
echo "saver CPU while running: ${share}% of one core"
awk -v s="$share" 'BEGIN { exit !(s < 30) }' || fail "the saver used ${share}% of a core"

still_running "$SAVER_PID" || fail "the saver ended by itself"
xdotool key a
expect_saver_ended "key a"
echo "ok"
