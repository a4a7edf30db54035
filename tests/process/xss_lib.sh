# shellcheck shell=bash
# Shared by the tests that run Debian's XScreenSaver: the daemon refuses to
# run as root, so it (and its settings program) run as the unprivileged user
# nobody, with a home and runtime folder in the test's temporary folder.
# Sourced after lib.sh. Needs root to switch to nobody: otherwise the test is
# skipped (status 77).
command -v xscreensaver >/dev/null || fail "xscreensaver is not installed"
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: the daemon runs as nobody, and only root can switch to that user" >&2
  exit 77
fi

# xss_one_saver SELECTED: the settings of a ~/.xscreensaver that runs only
# the saver "selected:" names, and that one without a timeout, a cycle, a
# lock, a splash or fades.
xss_one_saver() {
  printf '%s\n' "mode: one" "selected: $1" "timeout: 0:30:00" "cycle: 0:00:00" "lock: False" \
    "splash: False" "fade: False" "unfade: False" "dpmsEnabled: False"
}

# xss_home: makes nobody's home with a copy of the saver (it is run from there
# whatever the build tree's permissions) and a ~/.xscreensaver that runs it as
# the one hack; XSS_HOME, XSS_VEMU name them.
xss_home() {
  chmod 711 "$T_WORK"
  XSS_HOME=$T_WORK/nobody
  XSS_VEMU=$XSS_HOME/bin/vemu
  mkdir -p "$XSS_HOME/runtime" "$XSS_HOME/bin" "$XSS_HOME/.config"
  cp "$VEMU" "$XSS_VEMU"
  {
    xss_one_saver 0
    echo "programs: $XSS_VEMU --root \\n"
  } >"$XSS_HOME/.xscreensaver"
  chown -R nobody:nogroup "$XSS_HOME"
  chmod 700 "$XSS_HOME/runtime"
}

# as_nobody COMMAND...: runs it as nobody in that home; XSS_PATH, when set,
# is its PATH, and XSS_BUS its session bus.
as_nobody() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$XSS_HOME" XDG_RUNTIME_DIR="$XSS_HOME/runtime" \
    XDG_CONFIG_HOME="$XSS_HOME/.config" DISPLAY="$DISPLAY" PATH="${XSS_PATH:-/usr/bin:/bin}" \
    ${XSS_BUS:+DBUS_SESSION_BUS_ADDRESS="$XSS_BUS"} "$@"
}

# nobody_home_without_file: nobody's home with a copy of the saver in
# ~/bin, which its PATH (XSS_PATH) finds first, and no ~/.xscreensaver.
nobody_home_without_file() {
  chmod 711 "$T_WORK"
  XSS_HOME=$T_WORK/nobody
  XSS_VEMU=$XSS_HOME/bin/vemu
  XSS_PATH=$XSS_HOME/bin:/usr/bin:/bin
  mkdir -p "$XSS_HOME/runtime" "$XSS_HOME/bin"
  cp "$VEMU" "$XSS_VEMU"
  chown -R nobody:nogroup "$XSS_HOME"
  chmod 700 "$XSS_HOME/runtime"
}

# run_vemu_from_list FILE: the daemon, asked for the last saver of the list
# in FILE (which must be Vemu's "vemu --root"), runs this build's Vemu in its
# window, and the screen shows it; deactivated, the daemon ends it. (How it
# ends is end_and_expect_clean_end's to check, with settings that keep the
# daemon from fading: here the daemon may fade out and take the window away
# before its SIGTERM, and Vemu then ends by itself.)
run_vemu_from_list() {
  local n
  n=$(xss_entries "$1" | wc -l)
  [[ $(xss_entries "$1" | tail -n1) == "vemu --root" ]] ||
    fail "Vemu is not the last saver: $(xss_entries "$1" | tail -n2)"
  # The daemon reads the changed file when it next looks at its settings;
  # a -select of a saver its old list did not have runs nothing, so it is
  # asked again until Vemu comes up.
  local _
  HACK_PID=
  for _ in $(seq 20); do
    as_nobody xscreensaver-command -select "$n" >/dev/null 2>&1 || true
    for _ in $(seq 20); do
      HACK_PID=$(own_vemu_root)
      [[ -n $HACK_PID ]] && break 2
      sleep 0.05
    done
  done
  [[ -n $HACK_PID ]] || fail "the daemon did not run this test's vemu from its list: $(tail -5 "$T_WORK/daemon.log")"
  wait_lit "$T_WORK/lit.png"
  as_nobody xscreensaver-command -deactivate >/dev/null ||
    fail "xscreensaver-command -deactivate failed"
  for _ in $(seq 200); do
    still_running "$HACK_PID" || return 0
    sleep 0.05
  done
  fail "vemu still runs 10 seconds after deactivation: $(tail -4 "$T_WORK/daemon.log")"
}

# own_vemu_root: the pid of a "vemu --root" of nobody's that runs this test's
# copy (other tests run theirs as nobody too).
own_vemu_root() {
  local pid
  for pid in $(pgrep -u nobody -f '^vemu --root$' || true); do
    [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$XSS_VEMU" ]] && echo "$pid" && return 0
  done
  return 0
}

# xss_entries FILE [KEY]: the savers of a programs list one a line, as
# XScreenSaver reads them: the key in any case, lines joined at the
# backslash-newline, entries split at \n, blanks squeezed, empty ones left out.
xss_entries() {
  awk -v key="^${2:-programs}:" 'tolower($0) ~ key {on = 1} on {print} on && !/\\$/ {exit}' "$1" |
    sed -e "s/^${2:-programs}://I" -e 's/\\$//' | tr -d '\n' | sed 's/\\n/\n/g' |
    tr -s ' \t' '  ' | sed 's/^ *//; s/ *$//' | grep -v '^$' || true
}

# start_daemon: XScreenSaver's daemon as nobody; returns once it answers.
start_daemon() {
  start_bg as_nobody xscreensaver -no-splash -verbose >"$T_WORK/daemon.log" 2>&1
  local _
  for _ in $(seq 100); do
    as_nobody xscreensaver-command -time >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  fail "the daemon did not start: $(tail -5 "$T_WORK/daemon.log")"
}

# wait_hack PATTERN: waits for nobody's process whose command line matches
# the extended regular expression; its pid goes to HACK_PID.
wait_hack() {
  local _
  HACK_PID=
  for _ in $(seq 100); do
    HACK_PID=$(pgrep -u nobody -f "$1" | head -n1 || true)
    [[ -n $HACK_PID ]] && return 0
    sleep 0.05
  done
  fail "the daemon did not start '$1': $(tail -5 "$T_WORK/daemon.log"); running: $(pgrep -a -u nobody vemu)"
}

# wait_lit FILE: waits until a screenshot shows something lit; leaves it in FILE.
wait_lit() {
  local _
  for _ in $(seq 40); do
    screenshot "$1"
    [[ $(brightest "$1") -gt 0 ]] && return 0
    sleep 0.1
  done
  fail "nothing is drawn while the saver is active: $(tail -5 "$T_WORK/daemon.log")"
}

# end_and_expect_clean_end: the daemon ends the hack HACK_PID with its
# SIGTERM and takes that as a clean end. Moving on to the next hack shows
# it: the daemon then logs how the old one ended ("exited normally with
# SIGTERM", or "exited abnormally" for an exit of its own, even with status
# 0). Then deactivation leaves no Vemu of this test running. Each within 10
# seconds: the whole suite may be loading the machine.
end_and_expect_clean_end() {
  as_nobody xscreensaver-command -next >/dev/null || fail "xscreensaver-command -next failed"
  local _ line=
  for _ in $(seq 200); do
    line=$(grep "child pid $HACK_PID " "$T_WORK/daemon.log" || true)
    [[ -n $line ]] && break
    sleep 0.05
  done
  [[ -n $line ]] || fail "the daemon did not end vemu: $(tail -8 "$T_WORK/daemon.log")"
  [[ $line == *"exited normally with SIGTERM"* ]] || fail "the daemon logged: ${line#*: }"
  as_nobody xscreensaver-command -deactivate >/dev/null ||
    fail "xscreensaver-command -deactivate failed"
  for _ in $(seq 200); do
    pgrep -u nobody -f "^$XSS_VEMU" >/dev/null || return 0
    sleep 0.05
  done
  fail "vemu still runs 10 seconds after deactivation: $(pgrep -a -u nobody -f "^$XSS_VEMU"); $(tail -4 "$T_WORK/daemon.log")"
}
