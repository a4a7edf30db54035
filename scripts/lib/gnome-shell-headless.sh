#!/usr/bin/env bash
# gnome-shell-headless.sh DATA_DIR SOCKET [gnome-shell options...]: GNOME Shell
# headless, on Wayland alone, for the tests and the bench. It runs in a session
# mode like the user's but without the overview, which Shell otherwise opens at
# the start over every window (the saver's too); the mode's file goes in
# DATA_DIR, which must be the caller's own. Shell also wants a system bus: a
# private one, with nothing on it, beside a session bus of its own.
set -euo pipefail
data=$1 socket=$2
shift 2
mkdir -p "$data/gnome-shell/modes"
echo '{"parentMode": "user", "hasOverview": false}' >"$data/gnome-shell/modes/vemu-headless.json"
dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/system-bus" --nofork --nopidfile &
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system-bus"
export XDG_DATA_DIRS="$data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
exec dbus-run-session -- gnome-shell --headless --wayland --no-x11 --mode=vemu-headless \
  --wayland-display "$socket" "$@"
