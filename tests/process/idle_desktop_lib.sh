# shellcheck shell=bash
# Shared by the idle watcher's tests, which run a desktop's own display server headless, as
# the compositor's user of wayland_lib.sh and in the test's folders: GNOME
# Shell (Mutter) on a virtual monitor, KWin on its virtual backend, and Xorg
# with the dummy driver (for DPMS). Each start_* returns once its server
# answers; the cleanup of lib.sh ends them. Sourced after lib.sh and
# wayland_lib.sh. Python helpers run on Debian's own python3, which has the
# gi and dbus modules.
D_PYTHON=/usr/bin/python3
D_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# These servers start helpers of their own (GNOME Shell a forked child that
# may hang before its exec, Xorg none, KWin Xwayland): the cleanup ends each
# started process's descendants too, by pid, before lib.sh's cleanup ends the
# processes themselves.
descendants() {
  local child
  for child in $(cat "/proc/$1/task/"*/children 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}
eval "$(declare -f t_cleanup | sed '1s/t_cleanup/t_cleanup_processes/')"
t_cleanup() {
  local pid all=()
  for pid in "${T_PIDS[@]}"; do all+=($(descendants "$pid")); done
  for pid in "${all[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  t_cleanup_processes
}

# start_session_bus: a session bus of the test's own for the user, in its
# runtime folder; every as_user command is given its address.
start_session_bus() {
  local socket=$W_RUNTIME/bus
  start_user_bg dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" \
    >"$T_WORK/session-bus.log" 2>&1
  wait_until 10 test -S "$socket" || fail "the session bus did not start: $(cat "$T_WORK/session-bus.log")"
  D_SESSION_BUS=unix:path=$socket
  W_ENV+=(DBUS_SESSION_BUS_ADDRESS="$D_SESSION_BUS")
}

# start_system_bus: a stand-in for the system bus, with a stand-in logind on
# it (GNOME Shell asks logind about the session and ends without one).
start_system_bus() {
  local socket=$W_RUNTIME/system_bus
  start_user_bg dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" \
    >"$T_WORK/system-bus.log" 2>&1
  wait_until 10 test -S "$socket" || fail "the system bus did not start: $(cat "$T_WORK/system-bus.log")"
  W_ENV+=(DBUS_SYSTEM_BUS_ADDRESS="unix:path=$socket")
  start_user_bg "$D_PYTHON" -m dbusmock --system --template logind >"$T_WORK/logind.log" 2>&1
  wait_until 10 bus_has_name --system org.freedesktop.login1 ||
    fail "no stand-in logind: $(cat "$T_WORK/logind.log")"
}

# bus_has_name [--system] NAME: the name has an owner on the bus.
bus_has_name() {
  local bus=--session
  [[ $1 == --system ]] && { bus=--system; shift; }
  as_user gdbus call "$bus" -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# start_gnome_shell [WxH]: GNOME Shell on Mutter's headless backend with one
# virtual monitor, Wayland only, on the test's session bus (started here
# with the system bus when not yet), and with a keyboard and a pointer on its
# seat. It returns once the shell has started up as it does for a user:
# showing its overview (close it with gnome_key 1, Escape). Sets W_DISPLAY,
# GNOME_PID.
# GNOME Shell 43 now and then hangs as it starts, waiting for a child it
# forked (to start an input method daemon) that hangs before its exec: a
# start that has not come up within 30 s is tried again, twice at most.
start_gnome_shell() {
  [[ -n ${D_SESSION_BUS:-} ]] || { start_system_bus; start_session_bus; }
  local attempt pid
  for attempt in 1 2 3; do
    W_DISPLAY=
    start_user_bg gnome-shell --headless --wayland --no-x11 --wayland-display gnome-vemu \
      --virtual-monitor "${1:-1024x768}" >>"$T_WORK/gnome-shell.log" 2>&1
    GNOME_PID=$BG_PID
    if wait_until 30 gnome_shell_answers; then
      W_DISPLAY=gnome-vemu
      # A keyboard and a pointer on the seat from now on.
      start_user_bg "$D_PYTHON" "$D_DIR/gnome_session.py" keep >>"$T_WORK/gnome-shell.log" 2>&1
      return 0
    fi
    echo "GNOME Shell did not start (attempt $attempt)" >&2
    for pid in $(descendants "$GNOME_PID") "$GNOME_PID"; do kill -9 "$pid" 2>/dev/null; done
    wait "$GNOME_PID" 2>/dev/null
    rm -f "$W_RUNTIME/gnome-vemu" "$W_RUNTIME/gnome-vemu.lock"
  done
  fail "GNOME Shell did not start: $(tail -5 "$T_WORK/gnome-shell.log")"
}
gnome_shell_answers() {
  still_running "$GNOME_PID" && [[ -S $W_RUNTIME/gnome-vemu ]] &&
    bus_has_name org.gnome.Mutter.IdleMonitor && bus_has_name org.gnome.Shell.Screenshot &&
    gnome_overview_shown
}
gnome_overview_shown() {
  as_user gdbus call --timeout 2 --session -d org.gnome.Shell -o /org/gnome/Shell \
    -m org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null | grep -q true
}

# gnome_key CODE: one key (an evdev code, 30 is A) pressed and let go through
# Mutter's remote desktop interface, as real input to the session.
gnome_key() { as_user "$D_PYTHON" "$D_DIR/gnome_session.py" key "$1"; }
# gnome_move: the pointer moved a little, the same way.
gnome_move() { as_user "$D_PYTHON" "$D_DIR/gnome_session.py" move; }
# gnome_capture FILE: the whole screen, through GNOME Shell's screenshot
# interface.
gnome_capture() {
  as_user "$D_PYTHON" "$D_DIR/gnome_session.py" capture "$W_RUNTIME/capture.png" &&
    cp "$W_RUNTIME/capture.png" "$1"
}

# start_kwin [WxH]: KWin on its virtual backend, on the test's session bus
# (started here when not yet). Its program is run from a copy: Debian gives
# kwin_wayland a file capability, which a process without it in its
# bounding set may not execute. Sets W_DISPLAY, KWIN_PID.
start_kwin() {
  [[ -n ${D_SESSION_BUS:-} ]] || start_session_bus
  local size=${1:-1024x768}
  cp /usr/bin/kwin_wayland "$W_HOME/bin/kwin_wayland"
  W_DISPLAY=
  # Its screenshots are for the tests, whoever asks.
  start_user_bg KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$W_HOME/bin/kwin_wayland" --virtual --no-lockscreen --no-global-shortcuts \
    --no-kactivities --socket kwin-vemu --width "${size%x*}" --height "${size#*x}" \
    >"$T_WORK/kwin.log" 2>&1
  KWIN_PID=$BG_PID
  wait_until 60 kwin_answers || fail "KWin did not start: $(tail -5 "$T_WORK/kwin.log")"
  W_DISPLAY=kwin-vemu
}
kwin_answers() { still_running "$KWIN_PID" && [[ -S $W_RUNTIME/kwin-vemu ]] && bus_has_name org.kde.KWin; }

# allow_kwin PROGRAM KEY=VALUE...: KWin lets a program use its restricted
# Wayland interfaces (fake input) when a desktop entry of the user's names it
# in Exec with the key that lists them; the entry goes in before KWin starts.
allow_kwin() {
  local program=$1 apps=$W_HOME/.local/share/applications
  shift
  mkdir -p "$apps"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nNoDisplay=true\n' \
    "${program##*/}" "$program" >"$apps/vemu-test-${program##*/}.desktop"
  printf '%s\n' "$@" >>"$apps/vemu-test-${program##*/}.desktop"
  [[ ${#W_AS[@]} -gt 0 ]] && chown -R nobody:nogroup "$W_HOME/.local"
  return 0
}

# start_xorg_dummy MODULE [WxH]: Xorg on the dummy driver, as the user, with
# MODULE (vemu-test-dpms) giving the dummy's screen the DPMS the driver lacks,
# so that "xset dpms force off" puts the display to sleep as on real
# hardware. Sets DISPLAY, XORG_PID.
start_xorg_dummy() {
  local size=${2:-800x600} dir=$W_HOME/xorg modeline
  mkdir -p "$dir/modules" "$dir/conf.d"
  modeline=$(gtf "${size%x*}" "${size#*x}" 60 | sed -n 's/^ *Modeline "[^"]*"/Modeline "vemu"/p')
  cp "$1" "$dir/modules/vemudpms_drv.so"
  cat >"$dir/xorg.conf" <<EOT
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Module"
  Load "vemudpms"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  $modeline
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "vemu"
  EndSubSection
EndSection
EOT
  [[ ${#W_AS[@]} -gt 0 ]] && chown -R nobody:nogroup "$dir"
  local number=$dir/display
  (W_EXEC=1 as_user /usr/lib/xorg/Xorg -config "$dir/xorg.conf" -configdir "$dir/conf.d" \
    -modulepath "$dir/modules,/usr/lib/xorg/modules" -logfile "$dir/Xorg.log" -noreset \
    -nolisten tcp -novtswitch -sharevts -keeptty -displayfd 3 3>"$number" >"$dir/out.log" 2>&1) &
  XORG_PID=$!
  T_PIDS+=("$XORG_PID")
  wait_until 30 grep -q . "$number" || fail "Xorg did not start: $(tail -5 "$dir/Xorg.log")"
  export DISPLAY=:$(head -n1 "$number")
  W_ENV+=(DISPLAY="$DISPLAY")
}
