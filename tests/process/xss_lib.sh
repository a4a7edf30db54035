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

# xss_home: makes nobody's home with a copy of the saver (it is run from there
# whatever the build tree's permissions) and a ~/.xscreensaver that runs it as
# the one hack; XSS_HOME, XSS_VEMU name them.
xss_home() {
  chmod 711 "$T_WORK"
  XSS_HOME=$T_WORK/nobody
  XSS_VEMU=$XSS_HOME/bin/vemu
  mkdir -p "$XSS_HOME/runtime" "$XSS_HOME/bin" "$XSS_HOME/.config"
  cp "$VEMU" "$XSS_VEMU"
  cat >"$XSS_HOME/.xscreensaver" <<EOT
mode: one
selected: 0
timeout: 0:30:00
cycle: 0:00:00
lock: False
splash: False
fade: False
unfade: False
dpmsEnabled: False
programs: $XSS_VEMU --root \\n
EOT
  chown -R nobody:nogroup "$XSS_HOME"
  chmod 700 "$XSS_HOME/runtime"
}

as_nobody() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$XSS_HOME" XDG_RUNTIME_DIR="$XSS_HOME/runtime" \
    XDG_CONFIG_HOME="$XSS_HOME/.config" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin "$@"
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

# deactivate_and_expect_clean_end: the daemon ends the hack HACK_PID with
# its SIGTERM (within 10 seconds: the whole suite may be loading the
# machine), and does not log that as an abnormal end.
deactivate_and_expect_clean_end() {
  as_nobody xscreensaver-command -deactivate >/dev/null ||
    fail "xscreensaver-command -deactivate failed"
  local _
  for _ in $(seq 200); do
    still_running "$HACK_PID" || break
    sleep 0.05
  done
  still_running "$HACK_PID" && fail "vemu still runs 10 seconds after deactivation: $(tail -8 "$T_WORK/daemon.log")"
  sleep 0.5
  if grep -i 'abnormal' "$T_WORK/daemon.log"; then
    fail "the daemon logged vemu's end as abnormal"
  fi
}
