#!/usr/bin/env bash
# A user's first run with XScreenSaver, as the user nobody with the daemon
# running and no ~/.xscreensaver: vemu --add-to-xscreensaver; then the real
# xscreensaver-settings lists Vemu, and Vemu's panel opens with its three
# sliders at Vemu's limits (driven and read over AT-SPI, as a screen reader
# would); the daemon runs Vemu. --remove-from-xscreensaver then takes it out:
# the settings program no longer lists it, and every other byte of the file
# is as it was.
# Screenshots of the settings program, with Vemu's panel open and after the
# removal, are left in OUT_DIR.
#   xscreensaver_first_run.sh VEMU VEMU_XML SETTINGS_DRIVER OUT_DIR
# The settings program reads descriptions only from the folder it was built
# with; in a mount namespace of its own the test puts the installed ones and
# Vemu's there, changing nothing outside the test.
source "$(dirname "$0")/lib.sh"
VEMU=$1
XML=$2
OUT_DIR=$4
source "$(dirname "$0")/xss_lib.sh"
XSS_CONFIG=/usr/share/xscreensaver/config
in_own_mounts "$@"
# The settings program's driver runs as nobody too.
DRIVER=$(for_other_users "$3")
mkdir -p "$T_WORK/xssconfig"
cp -a "$XSS_CONFIG/." "$T_WORK/xssconfig/"
cp "$XML" "$T_WORK/xssconfig/vemu.xml"
mount --bind "$T_WORK/xssconfig" "$XSS_CONFIG" || fail "cannot mount over $XSS_CONFIG"

start_xvfb 1600x800
nobody_home_without_file
dotfile=$XSS_HOME/.xscreensaver
# A session bus of nobody's own carries the accessibility bus.
as_nobody dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
  3>"$T_WORK/bus.address" 4>"$T_WORK/bus.pid" || fail "no session bus for nobody"
T_PIDS+=("$(cat "$T_WORK/bus.pid")")
XSS_BUS=$(head -n1 "$T_WORK/bus.address")
start_daemon

out=$(as_nobody vemu --add-to-xscreensaver) || fail "--add-to-xscreensaver failed: $out"
echo "$out"
[[ $out == "vemu: created $dotfile with XScreenSaver's default savers and Vemu" ]] ||
  fail "--add-to-xscreensaver said: $out"
cp "$dotfile" "$T_WORK/added"

# settings_program MODE: runs xscreensaver-settings with the driver's MODE
# (present: list, select and open the panel; absent: the list lacks Vemu),
# its lines in $T_WORK/driver.txt; then the program goes.
settings_program() {
  start_bg as_nobody xscreensaver-settings >"$T_WORK/settings.log" 2>&1
  local settings_pid=$BG_PID status=0
  as_nobody /usr/bin/python3 "$DRIVER" "$1" Vemu 90 >"$T_WORK/driver.txt" 2>&1 || status=$?
  mkdir -p "$OUT_DIR"
  import -window root "$OUT_DIR/settings-$1.png"
  # The settings program is the child of the shell that start_bg started.
  kill "$(pgrep -P "$settings_pid")" 2>/dev/null || true
  wait "$settings_pid" 2>/dev/null || true
  ((status == 0)) || fail "xscreensaver-settings ($1): $(cat "$T_WORK/driver.txt"); $(tail -3 "$T_WORK/settings.log")"
}

settings_program present
cat "$T_WORK/driver.txt"
for want in 'listed: Vemu' 'selected: Vemu' 'label: Drop count' 'label: Ripple fineness' \
  'label: Brightness' 'slider: 50 100 200' 'slider: 3 10 40' 'slider: 64 128 255'; do
  grep -qxF "$want" "$T_WORK/driver.txt" || fail "Vemu's panel lacks '$want'"
done
# Looking at Vemu and its panel wrote nothing.
cmp -s "$T_WORK/added" "$dotfile" || fail "the settings program changed ~/.xscreensaver: $(diff "$T_WORK/added" "$dotfile" | head)"

run_vemu_from_list "$dotfile"

out=$(as_nobody vemu --remove-from-xscreensaver) || fail "--remove-from-xscreensaver failed: $out"
echo "$out"
# The file as it was made, without Vemu's line and the backslash that joined
# the list's last line to it.
VEMU_LINE=$(printf '\t\t\t\tvemu --root\t\t\t\t    \\n') awk '
  NR == 1 { held = $0; next }
  $0 == ENVIRON["VEMU_LINE"] { sub(/\\$/, "", held); next }
  { print held; held = $0 }
  END { print held }' "$T_WORK/added" >"$T_WORK/expected"
cmp "$T_WORK/expected" "$dotfile" || fail "after removing, the file is not as it was: $(diff "$T_WORK/expected" "$dotfile" | head)"
settings_program absent
echo "ok"
