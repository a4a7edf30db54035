#!/usr/bin/env bash
# MATE's screen saver, Debian's mate-screensaver, with Vemu chosen in its
# settings: activated, it starts Vemu from the screensavers desktop entry the
# package installs, in the window it covers the screen with, and the screen
# shows the drops; deactivated, Vemu ends.
#   mate_screensaver.sh VEMU SCREENSAVER_ENTRY_TEMPLATE
# MATE runs only savers that lie in its folders of savers. In a mount
# namespace of its own the test puts this build's Vemu at the path the
# package's entry names (the package puts a link there), and the entry where
# MATE's menu of savers finds it, changing nothing outside the test. Its
# settings are kept in a key file of the test's own; a session bus of its own
# carries the commands.
source "$(dirname "$0")/lib.sh"
VEMU=$1
TEMPLATE=$2
SAVER_DIR=/usr/libexec/xscreensaver
command -v mate-screensaver >/dev/null || fail "mate-screensaver is not installed"
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: only root can mount the saver into $SAVER_DIR for the test" >&2
  exit 77
fi
# On a session bus of its own, as a desktop session has one.
T_OWN_MOUNTS_UNDER="env -u XDG_RUNTIME_DIR dbus-run-session --" in_own_mounts "$@"

mkdir -p "$T_WORK/savers" "$T_WORK/share/applications/screensavers" "$T_WORK/home"
cp "$VEMU" "$T_WORK/savers/vemu"
mount --bind "$T_WORK/savers" "$SAVER_DIR" || fail "cannot mount over $SAVER_DIR"
# The entry as the package installs it, with the package's prefix.
sed "s|@VEMU_SAVER_PATH@|$SAVER_DIR/vemu|g" "$TEMPLATE" \
  >"$T_WORK/share/applications/screensavers/vemu.desktop"
export HOME=$T_WORK/home XDG_DATA_DIRS=$T_WORK/share:/usr/share XDG_CURRENT_DESKTOP=MATE
export GSETTINGS_BACKEND=keyfile
gsettings set org.mate.screensaver mode single
gsettings set org.mate.screensaver themes "['screensavers-vemu']"
gsettings set org.mate.screensaver lock-enabled false

start_xvfb 800x600
start_bg mate-screensaver --no-daemon --debug >"$T_WORK/mate.log" 2>&1
mate_pid=$BG_PID
for _ in $(seq 200); do
  mate-screensaver-command --query >/dev/null 2>&1 && break
  sleep 0.05
done
mate-screensaver-command --query >/dev/null 2>&1 ||
  fail "mate-screensaver did not answer: $(tail -5 "$T_WORK/mate.log")"

# saver_pid: the pid of the Vemu this test's MATE started, if any (other
# tests' run at the same path in mount namespaces of their own).
saver_pid() {
  pgrep -P "$mate_pid" -f "^$SAVER_DIR/vemu --root\$" | head -n1 || true
}

mate-screensaver-command --activate >/dev/null || fail "mate-screensaver-command --activate failed"
pid=
for _ in $(seq 200); do
  pid=$(saver_pid)
  [[ -n $pid ]] && break
  sleep 0.05
done
[[ -n $pid ]] || fail "mate-screensaver started no vemu: $(grep -i -m5 'job\|theme' "$T_WORK/mate.log")"
tr '\0' '\n' <"/proc/$pid/environ" | grep -q '^XSCREENSAVER_WINDOW=0x' ||
  fail "mate-screensaver gave vemu no XSCREENSAVER_WINDOW"
peak=0
for _ in $(seq 20); do
  peak=$(peak_green)
  ((peak > 0)) && break
done
echo "peak green under mate-screensaver: $peak"
((peak > 0)) || fail "nothing is drawn while mate-screensaver runs vemu"
screenshot "$T_WORK/active.png"
# The picture is Vemu's: black with blue-green lines, no red anywhere.
red=$(convert "$T_WORK/active.png" -channel R -separate -format '%[fx:int(255*maxima)]' info:)
[[ $red -eq 0 ]] || fail "the screen has red in it ($red): not Vemu's picture"

mate-screensaver-command --deactivate >/dev/null || fail "mate-screensaver-command --deactivate failed"
for _ in $(seq 200); do
  still_running "$pid" || break
  sleep 0.05
done
still_running "$pid" && fail "vemu still runs 10 seconds after mate-screensaver was deactivated"
echo "ok"
