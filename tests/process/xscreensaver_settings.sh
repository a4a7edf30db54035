#!/usr/bin/env bash
# XScreenSaver's own settings program, driven as a user would: open Vemu's
# panel, move the brightness slider to its right end, Save. Then
# ~/.xscreensaver still starts Vemu with --root and now with the option, the
# value Vemu stored itself is untouched, and the daemon runs Vemu in its
# window with that value: the screen is as bright as 255 makes it, although
# the stored brightness is the dimmest.
#   xscreensaver_settings.sh VEMU VEMU_XML
# The settings program reads hack descriptions only from the folder it was
# built with; in a mount namespace of its own this test puts just Vemu's
# description there, changing nothing outside the test.
source "$(dirname "$0")/lib.sh"
VEMU=$1
XML=$2
source "$(dirname "$0")/xss_lib.sh"
XSS_CONFIG=/usr/share/xscreensaver/config
in_own_mounts "$@"
mkdir -p "$T_WORK/xssconfig"
cp "$XML" "$T_WORK/xssconfig/vemu.xml"
mount --bind "$T_WORK/xssconfig" "$XSS_CONFIG" || fail "cannot mount over $XSS_CONFIG"

# The settings program sizes its main window to the screen; the button and
# slider places below are for this size and Debian's default GTK theme.
start_xvfb 1600x800
xss_home
stored=$XSS_HOME/.config/Kalodrin/Kalodrin.ini
write_settings "$stored" --drops 100 --fineness 10 --brightness 64
chown -R nobody:nogroup "$XSS_HOME/.config"
cp "$stored" "$T_WORK/stored.before"
start_daemon

# press X Y [WINDOW]: a press and release slow enough for GTK to take it as
# a click.
press() {
  xdotool mousemove ${3:+--window "$3"} "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
}

# settings_windows: "ID WxH" of every mapped window of the settings program
# named for Vemu (its main window and, once open, the panel).
settings_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '^XScreenSaver: Vemu Settings$' 2>/dev/null); do
    echo "$id $(xwininfo -id "$id" | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w "x" h}')"
  done
}

start_bg as_nobody xscreensaver-settings >"$T_WORK/settings.log" 2>&1
settings_pid=$BG_PID
main=
for _ in $(seq 200); do
  main=$(settings_windows | head -n1)
  [[ -n $main ]] && break
  sleep 0.05
done
[[ -n $main ]] || fail "xscreensaver-settings showed no window for Vemu: $(tail -5 "$T_WORK/settings.log")"
# Its preview runs Vemu in a window of its own.
wait_hack "^$XSS_VEMU --root --window-id 0x[0-9A-Fa-f]+\$"
sleep 1

# "Settings..." opens Vemu's panel, which appears beside the main window, off
# this screen without a window manager: it is moved into view.
press 1197 630
panel=
for _ in $(seq 100); do
  panel=$(settings_windows | awk -v main="${main%% *}" '$1 != main {print $1}' | head -n1)
  [[ -n $panel ]] && break
  sleep 0.05
done
[[ -n $panel ]] || fail "Settings... opened no panel for Vemu"
xdotool windowmove "$panel" 1000 100
sleep 0.5
# A slider for each setting, 63 pixels apart; Save lies below the last.
below=$((63 * ($(setting_count) - 3)))
[[ $(window_geometry "$panel") == "366x$((519 + below))+1000+100" ]] ||
  fail "the panel is not laid out as this test knows it: $(window_geometry "$panel")"

# The brightness slider's knob, at the default 128, dragged past the right
# end, then Save. Synthetic input can be lost while the machine is loaded
# (Save then stays greyed out), so the gesture is tried up to three times;
# once at the right end, a further drag changes nothing.
saved=
for _ in 1 2 3; do
  xdotool mousemove --window "$panel" 161 208
  sleep 0.2
  xdotool mousedown 1
  sleep 0.1
  xdotool mousemove --window "$panel" 300 208
  sleep 0.1
  xdotool mouseup 1
  sleep 0.3
  press 308 $((499 + below)) "$panel"
  for _ in $(seq 40); do
    grep -q -- '--brightness' "$XSS_HOME/.xscreensaver" && saved=1 && break
    sleep 0.05
  done
  [[ -n $saved ]] && break
done
[[ -n $saved ]] || fail "Save wrote no --brightness into ~/.xscreensaver"

# Vemu's entry as XScreenSaver reads the programs: list: lines joined at
# the backslash-newline, entries split at \n, blanks squeezed.
entry=$(awk '/^programs:/ {on = 1} on {print} on && !/\\$/ {exit}' "$XSS_HOME/.xscreensaver" |
  sed -e 's/^programs://' -e 's/\\$//' | tr -d '\n' | sed 's/\\n/\n/g' |
  tr -s ' \t' '  ' | sed 's/^ *//; s/ *$//' | grep -F "$XSS_VEMU")
[[ $entry == "$XSS_VEMU --root --brightness 255" ]] ||
  fail "Vemu's saved entry is '$entry', not '$XSS_VEMU --root --brightness 255'"
cmp -s "$stored" "$T_WORK/stored.before" || fail "the settings program's Save changed Vemu's own settings"

# The settings program goes (it is the child of the shell that start_bg
# started), and with it its preview.
kill "$(pgrep -P "$settings_pid")"
wait "$settings_pid" 2>/dev/null || true

as_nobody xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate failed"
wait_hack "^$XSS_VEMU --root --brightness 255\$"
tr '\0' '\n' <"/proc/$HACK_PID/environ" | grep -q '^XSCREENSAVER_WINDOW=' ||
  fail "the daemon gave vemu no XSCREENSAVER_WINDOW"
wait_lit "$T_WORK/active.png"
peak=$(peak_green)
echo "peak green under the daemon: $peak"
# The stored 64 gives a peak green near 27; 255 gives about 4 times that.
((peak > 80)) || fail "the daemon's Vemu is not drawn at brightness 255 (peak green $peak)"
[[ $(count_windows Form1) -eq 0 ]] || fail "vemu opened a full-screen Form1 under XScreenSaver"
cmp -s "$stored" "$T_WORK/stored.before" || fail "a run with --brightness changed Vemu's own settings"

end_and_expect_clean_end
echo "ok"
