# shellcheck shell=bash
# The desktops' own compositors for the tests, headless: KDE Plasma's KWin
# (kwin_wayland --virtual) and GNOME Shell (--headless). Each runs as the
# Wayland tests' user (wayland_lib.sh's as_user), in a D-Bus session of its
# own, and is started, waited for and stopped the same way:
#   start_kwin OUTPUTS WIDTH HEIGHT     KWin with that many outputs of that size
#   start_gnome_shell SIZE...           GNOME Shell with a virtual monitor of
#                                       each SIZE (WxH)
#   stop_desktop                        ends the compositor and its session
#   desktop_shot OUTPUT FILE            a PNG of one output (KWin: its name,
#                                       Virtual-0...; GNOME: the whole stage)
# Both set W_DISPLAY (and DESKTOP_PID, the session's process); further
# environment for the compositor goes in DESKTOP_ENV. Sourced after
# wayland_lib.sh.

DESKTOP_GNOME_SHELL=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/lib/gnome-shell-headless.sh

# The session's own bus, for talking to the compositor (its screenshots).
desktop_bus() {
  tr '\0' '\n' <"/proc/$DESKTOP_SERVER/environ" | grep '^DBUS_SESSION_BUS_ADDRESS='
}

# start_kwin OUTPUTS WIDTH HEIGHT
start_kwin() {
  command -v kwin_wayland >/dev/null || fail "kwin_wayland is not installed (scripts/test-packages.txt)"
  # Run from a copy: the package gives kwin_wayland a file capability, which
  # a container may not grant, and then the program cannot be started.
  cp /usr/bin/kwin_wayland "$W_HOME/bin/kwin_wayland"
  [[ ${#W_AS[@]} -gt 0 ]] && chown nobody:nogroup "$W_HOME/bin/kwin_wayland"
  W_DISPLAY=wayland-kwin
  local display=$W_DISPLAY
  W_DISPLAY=
  start_user_bg KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 ${DESKTOP_ENV[@]+"${DESKTOP_ENV[@]}"} \
    dbus-run-session -- "$W_HOME/bin/kwin_wayland" --virtual --output-count "$1" --width "$2" \
    --height "$3" --socket "$display" --no-lockscreen --no-global-shortcuts --no-kactivities \
    >"$T_WORK/kwin.log" 2>&1
  DESKTOP_PID=$BG_PID
  W_DISPLAY=$display
  wait_until 60 desktop_up kwin_wayland || fail "KWin did not start: $(tail -5 "$T_WORK/kwin.log")"
}

# start_gnome_shell SIZE...: without the overview, on a private system bus
# (scripts/lib/gnome-shell-headless.sh).
start_gnome_shell() {
  command -v gnome-shell >/dev/null || fail "gnome-shell is not installed (scripts/test-packages.txt)"
  local monitors=() size
  for size in "$@"; do monitors+=(--virtual-monitor "$size"); done
  mkdir -p "$W_HOME/share"
  [[ ${#W_AS[@]} -gt 0 ]] && chown nobody:nogroup "$W_HOME/share"
  W_DISPLAY=
  start_user_bg ${DESKTOP_ENV[@]+"${DESKTOP_ENV[@]}"} bash "$DESKTOP_GNOME_SHELL" \
    "$W_HOME/share" wayland-gnome "${monitors[@]}" >"$T_WORK/gnome-shell.log" 2>&1
  DESKTOP_PID=$BG_PID
  W_DISPLAY=wayland-gnome
  wait_until 60 desktop_up gnome-shell ||
    fail "GNOME Shell did not start: $(grep -v '^$' "$T_WORK/gnome-shell.log" | tail -5)"
}

# desktop_up PROGRAM: the compositor runs under the session, its socket is
# there, and (Shell) it has said it started.
desktop_up() {
  DESKTOP_SERVER=$(pgrep -P "$DESKTOP_PID" -x "$1" | head -n1) || return 1
  [[ -S $W_RUNTIME/$W_DISPLAY ]] || return 1
  [[ $1 != gnome-shell ]] || grep -q "GNOME Shell started" "$T_WORK/gnome-shell.log"
}

# stop_desktop: the compositor, its buses and whatever they started.
stop_desktop() {
  local pids=() p
  collect() {
    local child
    for child in $(pgrep -P "$1"); do
      pids+=("$child")
      collect "$child"
    done
  }
  collect "$DESKTOP_PID"
  for p in "${pids[@]}" "$DESKTOP_PID"; do kill "$p" 2>/dev/null || true; done
  wait "$DESKTOP_PID" 2>/dev/null || true
}

# A test that fails ends by lib.sh's cleanup, which kills only the processes
# it started: the compositor and the buses under the session would outlive
# the test.
desktop_cleanup() {
  [[ -z ${DESKTOP_PID-} ]] || stop_desktop
  t_cleanup
}
trap desktop_cleanup EXIT

# desktop_shot OUTPUT FILE
desktop_shot() {
  local shots=$W_HOME/shots bus
  mkdir -p "$shots"
  [[ ${#W_AS[@]} -gt 0 ]] && chown nobody:nogroup "$shots"
  bus=$(desktop_bus)
  rm -f "$shots"/*
  if [[ -n $(pgrep -P "$DESKTOP_PID" -x kwin_wayland) ]]; then
    as_user env "$bus" python3 - "$1" "$shots/shot.raw" >"$T_WORK/shot-size" <<'EOP' || return 1
# KWin's ScreenShot2 writes the raw image into a pipe it is handed, as it
# answers: read it while the call waits.
import os, sys, threading
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
r, w = os.pipe()
chunks = []
def read():
    while chunk := os.read(r, 1 << 20):
        chunks.append(chunk)
reader = threading.Thread(target=read)
reader.start()
fds = Gio.UnixFDList.new()
index = fds.append(w)
os.close(w)
reply, _ = bus.call_with_unix_fd_list_sync(
    "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureScreen",
    GLib.Variant("(sa{sv}h)", (sys.argv[1], {}, index)), GLib.VariantType("(a{sv})"), 0, 20000,
    fds, None)
del fds
reader.join()
meta = reply.unpack()[0]
data = b"".join(chunks)
with open(sys.argv[2], "wb") as out:
    for y in range(meta["height"]):
        out.write(data[y * meta["stride"]:y * meta["stride"] + meta["width"] * 4])
print("%dx%d" % (meta["width"], meta["height"]))
EOP
    convert -size "$(cat "$T_WORK/shot-size")" -depth 8 "bgra:$shots/shot.raw" -alpha off "$2"
  else
    as_user env "$bus" python3 - "$shots/shot.png" <<'EOP' || return 1
# Shell answers only the screenshot tools it knows, by the bus names they
# own: this one takes the name of one.
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
              "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)), None, 0, 5000, None)
ok, _ = bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                      "org.gnome.Shell.Screenshot", "Screenshot",
                      GLib.Variant("(bbs)", (False, False, sys.argv[1])), None, 0, 20000,
                      None).unpack()
sys.exit(0 if ok else 1)
EOP
    cp "$shots/shot.png" "$2"
  fi
}
