#!/usr/bin/env bash
# The settings dialog on a desktop, under openbox with a session bus:
# - the window manager is told a fixed size, no minimise and no maximise
#   (read back with xprop), and the window has Vemu's icon;
# - a screen reader learns every control's name over AT-SPI: the scroll bars
#   and text boxes by their row's label, the buttons by their captions;
# - the focused scroll bar looks focused, and from the keyboard alone Tab
#   reaches 設定, whose Enter stores the values and ends the program.
# A screenshot of the dialog as openbox shows it is left in OUT_DIR.
#   dialog_desktop.sh VEMU ATSPI_NAMES OUT_DIR
source "$(dirname "$0")/lib.sh"
VEMU=$1
ATSPI_NAMES=$2
OUT_DIR=$3
CAPTION='スクリーンセーバー　Vemu　設定画面'
if [[ -z ${VEMU_ON_OWN_BUS:-} ]]; then
  # The temporary folder is this process's: the run inside makes its own.
  rm -rf "$T_WORK"
  trap - EXIT
  exec env -u XDG_RUNTIME_DIR VEMU_ON_OWN_BUS=1 dbus-run-session -- bash "$0" "$@"
fi

start_xvfb 800x600
start_wm
# Qt speaks AT-SPI only when asked or when a screen reader is running.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_bg "$VEMU" /c
pid=$BG_PID
WIN=$(wait_window "$CAPTION") || fail "no window named $CAPTION"
xdotool windowfocus --sync "$WIN" 2>/dev/null || true

# What the window manager is told.
hints=$(xprop -id "$WIN" WM_NORMAL_HINTS)
size=$(sed -n 's/.*minimum size: \([0-9]* by [0-9]*\)/\1/p' <<<"$hints")
[[ $size == "312 by $((283 + $(dialog_rows_below)))" ]] || fail "minimum size '$size': $hints"
grep -q "program specified maximum size: $size\$" <<<"$hints" || fail "no fixed size: $hints"
read -r flags functions decorations _ < <(xprop -id "$WIN" _MOTIF_WM_HINTS |
  sed 's/.*= //; s/,//g')
(((flags & 1) && (flags & 2))) || fail "_MOTIF_WM_HINTS states no functions or decorations: $flags"
# Minimise is 0x8 and maximise 0x10 among the functions, 0x20 and 0x40 among
# the decorations.
((!(functions & 0x18))) || fail "the window manager is offered minimise or maximise ($functions)"
((!(decorations & 0x60))) || fail "minimise or maximise buttons are asked for ($decorations)"
# The window manager's answer: no maximise and no resize.
actions=$(xprop -id "$WIN" _NET_WM_ALLOWED_ACTIONS)
for no in _NET_WM_ACTION_MAXIMIZE_HORZ _NET_WM_ACTION_MAXIMIZE_VERT _NET_WM_ACTION_RESIZE; do
  [[ $actions != *"$no"* ]] || fail "openbox allows $no: $actions"
done
xprop -len 4000000 -id "$WIN" -notype _NET_WM_ICON >"$T_WORK/icon.txt"
for s in 16 32 48 64 128; do
  grep -q "Icon ($s x $s)" "$T_WORK/icon.txt" || fail "the window's icon has no $s x $s image"
done
mkdir -p "$OUT_DIR"
sleep 0.5
geometry=$(window_geometry "$WIN")
IFS='x+' read -r w h x y <<<"$geometry"
# With openbox's frame: its title bar above, its border around.
import -window root -crop "$((w + 20))x$((h + 40))+$((x - 10))+$((y - 30))" \
  "$OUT_DIR/dialog_openbox.png"

# What a screen reader learns.
/usr/bin/python3 "$ATSPI_NAMES" vemu 60 >"$T_WORK/atspi.txt" || fail "the dialog is not reachable over AT-SPI"
for want in 'scroll bar: 出現数' 'scroll bar: 細かさ' 'scroll bar: 明るさ' 'text: 出現数' \
  'text: 細かさ' 'text: 明るさ' 'push button: 設定' 'push button: 取り消し' 'push button: 初期に戻す'; do
  grep -qxF "$want" "$T_WORK/atspi.txt" || fail "AT-SPI lacks '$want': $(cat "$T_WORK/atspi.txt")"
done
settings=$(setting_count)
[[ $(grep -c '^scroll bar: .' "$T_WORK/atspi.txt") -eq $settings ]] ||
  fail "not $settings named scroll bars"

# The focus starts on HScroll1 (16, 80, 273 x 17 in the client area) and
# shows there; Tab moves it on, and the bar looks as it does unfocused.
bar_area="273x17+$((x + 16))+$((y + 80))"
import -window root -crop "$bar_area" "$T_WORK/focused.png"
xdotool key Tab
sleep 0.3
import -window root -crop "$bar_area" "$T_WORK/unfocused.png"
differ=$(compare -metric AE "$T_WORK/focused.png" "$T_WORK/unfocused.png" null: 2>&1 || true)
echo "pixels that show the scroll bar's focus: $differ"
((differ > 100)) || fail "the focused scroll bar looks like an unfocused one ($differ pixels differ)"
cp "$T_WORK/focused.png" "$OUT_DIR/scroll_bar_focused.png"

# Text1, HScroll2, Text2, then 設定: Enter clicks it.
xdotool key --delay 50 Tab Tab Tab Return
wait_exit "$pid" 10 || fail "Enter on 設定 did not end the program"
[[ $EXIT_STATUS -eq 0 ]] || fail "the dialog ended with status $EXIT_STATUS"
if ! grep -q '^Object=100$' "$SETTINGS_FILE" || ! grep -q '^Co=128$' "$SETTINGS_FILE"; then
  fail "Enter on 設定 stored no settings: $(cat "$SETTINGS_FILE" 2>&1)"
fi
echo "ok"
