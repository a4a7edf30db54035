#!/usr/bin/env bash
# Two monitors under Wine: Form1 covers the primary one with the scene and a
# black cover the other, and a click on the cover ends the saver like one on
# Form1. Xvfb has a single output, so the two monitors are two screens of a
# nested X server (Xephyr) joined by Xinerama, inside an Xvfb; Wine's RandR
# path would see only the first screen there, so the prefix turns it off
# for this test and Wine takes its monitors from Xinerama.
source "$(dirname "$0")/lib.sh"
start_xvfb 1700x700

x11_key='HKCU\Software\Wine\X11 Driver'
# The shared prefix goes back to RandR for the next test.
trap 'wine reg delete "$x11_key" /v UseXRandR /f >/dev/null 2>&1 || true; w_cleanup' EXIT

file=$(mktemp "$T_WORK/nested.XXXXXX")
start_bg Xephyr -displayfd 3 +xinerama -screen 800x600+0+0 -screen 800x600+800+0 \
  -nolisten tcp -noreset 3>"$file" >"$T_WORK/xephyr.log" 2>&1
for _ in $(seq 100); do
  [[ $(tail -c1 "$file" | od -An -c | tr -d ' ') == '\n' ]] && break
  sleep 0.1
done
[[ -s $file ]] || fail "Xephyr did not start: $(cat "$T_WORK/xephyr.log")"
export DISPLAY=:$(head -n1 "$file")
heads=$(xdpyinfo -ext XINERAMA | grep -c 'head #')
((heads == 2)) || fail "the nested server has $heads Xinerama heads, not 2"

reg add "$x11_key" /v UseXRandR /t REG_SZ /d N /f
[[ $REG_ANSWER == done ]] || fail "cannot turn RandR off: $(reg_said)"
# The driver reads its settings when the session starts.
wineserver -k 2>/dev/null || true
wineserver -p

# geometry_of NAME: "WxH+X+Y" of each window of vemu.scr named NAME (the
# covers have no name), one a line.
geometry_of() {
  xwininfo -root -tree | awk -v name="$1" '/"vemu.scr"/ {
      n = ($2 == "(has") ? "" : $2; gsub(/[":]/, "", n)
      if (n == name) for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+$/) { print $i; break }
    }' | grep -v '^1x1+'
}

forget_settings
start_scr /s
pid=$BG_PID
wait_window Form1 20 >/dev/null || fail "no Form1"
sleep 2
form1=$(geometry_of Form1)
covers=$(geometry_of "")
[[ $form1 == 800x600+0+0 ]] || fail "Form1 covers $form1, not the primary monitor 800x600+0+0"
[[ $covers == 800x600+800+0 ]] || fail "covers at '${covers//$'\n'/ }', not one at 800x600+800+0"

# The scene on the primary monitor, black on the other.
screenshot "$T_WORK/screen.png"
lit() { convert "$T_WORK/screen.png" -crop "$1" +repage -threshold 0 -format '%[fx:mean*w*h]' info:; }
primary=$(lit 800x600+0+0)
other=$(lit 800x600+800+0)
[[ ${primary%.*} -gt 200 ]] || fail "only $primary lit pixels on the primary monitor"
[[ ${other%.*} -eq 0 ]] || fail "$other lit pixels on the covered monitor"

xdotool mousemove 1200 300
sleep 0.3
xdotool click 1
wait_exit "$pid" 10 || fail "a click on the cover did not end the saver"
((EXIT_STATUS == 0)) || fail "the click ended the saver with status $EXIT_STATUS"
echo "ok: Form1 on the primary monitor, a black cover on the other, ended by a click there"
