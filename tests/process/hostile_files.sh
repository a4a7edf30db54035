#!/usr/bin/env bash
# The real program with settings files no user means to leave, each case in
# its own X server:
#   hostile_files.sh VEMU CASE
# A FIFO (or a link to one) in place of the settings file must neither hang
# the saver, which holds the single-instance lock, nor the dialog; Set
# refuses to replace it. A FIFO where Set's lock file goes must not freeze
# Set: it reports the failure, the FIFO stays, and a saver starts afterwards.
# A user's files beside the settings file stay, those named like Set's own
# new files too. Under a file size limit Set reports the failure and leaves
# the file and its folder as they were. Paths that are no UTF-8 work.
source "$(dirname "$0")/lib.sh"

VEMU=$1
CASE=$2
CAPTION='スクリーンセーバー　Vemu　設定画面'
SET=(52 $((260 + $(dialog_rows_below))))

open_dialog() {
  start_bg "$@" 2>"$T_WORK/stderr"
  PID=$BG_PID
  WIN=$(wait_window "$CAPTION") || fail "no dialog appeared (a hang?)"
  xdotool windowfocus --sync "$WIN" 2>/dev/null || true
  sleep 0.2
}

press_set() {
  xdotool mousemove --window "$WIN" "${SET[@]}" click 1
  wait_exit "$PID" 5 || fail "the program did not end after Set"
}

# press_failing_set: Set, whose failure shows a message box first; the box is
# answered, and then the program ends.
press_failing_set() {
  local box= _
  xdotool mousemove --window "$WIN" "${SET[@]}" click 1
  for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name "^${CAPTION}\$" 2>/dev/null | grep -v -x "$WIN" | head -n1 || true)
    [[ -n $box ]] && break
    sleep 0.05
  done
  [[ -n $box ]] || fail "no message box after the failed Set; stderr: $(cat "$T_WORK/stderr")"
  still_running "$PID" || fail "the program ended before the message was read"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return
  wait_exit "$PID" 5 || fail "the program did not end after the message"
}

# expect_set_failed: status 1 and one line on stderr naming the file.
expect_set_failed() {
  [[ $EXIT_STATUS -eq 1 ]] || fail "Set ended with status $EXIT_STATUS; stderr: $(cat "$T_WORK/stderr")"
  [[ $(wc -l <"$T_WORK/stderr") -eq 1 ]] || fail "stderr: $(cat "$T_WORK/stderr")"
  grep -qF "$SETTINGS_FILE" "$T_WORK/stderr" || fail "stderr: $(cat "$T_WORK/stderr")"
}

# make_fifo KIND: a FIFO at the settings file's path, or a link to one.
make_fifo() {
  mkdir -p "$(dirname "$SETTINGS_FILE")"
  if [[ $1 == link ]]; then
    mkfifo "$T_WORK/fifo"
    ln -s "$T_WORK/fifo" "$SETTINGS_FILE"
  else
    mkfifo "$SETTINGS_FILE"
  fi
}

expect_fifo_intact() {
  if [[ $1 == link ]]; then
    [[ -L $SETTINGS_FILE && -p $T_WORK/fifo ]] || fail "the link or its FIFO was replaced"
  else
    [[ -p $SETTINGS_FILE && ! -L $SETTINGS_FILE ]] || fail "the FIFO was replaced"
  fi
  [[ $(ls -A "$(dirname "$SETTINGS_FILE")") == Kalodrin.ini ]] ||
    fail "left behind: $(ls -A "$(dirname "$SETTINGS_FILE")")"
}

case $CASE in
  saver_fifo | saver_fifo_link)
    # The saver starts with the defaults and ends on a key; then the lock is
    # free again for the next start.
    kind=${CASE#saver_fifo}
    make_fifo "${kind#_}"
    start_xvfb
    for round in 1 2; do
      start_saver
      xdotool key a
      expect_saver_ended "a key (round $round)"
    done
    expect_fifo_intact "${kind#_}"
    ;;

  dialog_fifo | dialog_fifo_link)
    kind=${CASE#dialog_fifo}
    make_fifo "${kind#_}"
    start_xvfb
    open_dialog "$VEMU" /c
    [[ $(xdotool getwindowname "$WIN") == "$CAPTION" ]] || fail "no dialog"
    press_failing_set
    expect_set_failed
    expect_fifo_intact "${kind#_}"
    ;;

  lock_fifo)
    # A frozen Set would also keep the dialog's instance lock for good, so
    # that no saver could start.
    write_settings "$SETTINGS_FILE" --drops 150 --fineness 20 --brightness 200
    cp "$SETTINGS_FILE" "$T_WORK/before"
    mkfifo "$SETTINGS_FILE.lock"
    start_xvfb
    open_dialog "$VEMU" /c
    press_failing_set
    expect_set_failed
    grep -qF "$SETTINGS_FILE.lock" "$T_WORK/stderr" || fail "stderr: $(cat "$T_WORK/stderr")"
    [[ -p $SETTINGS_FILE.lock && ! -L $SETTINGS_FILE.lock ]] || fail "the FIFO was replaced"
    cmp -s "$SETTINGS_FILE" "$T_WORK/before" || fail "the settings file changed"
    [[ $(ls -A "$(dirname "$SETTINGS_FILE")" | tr '\n' ' ') == "Kalodrin.ini Kalodrin.ini.lock " ]] ||
      fail "left behind: $(ls -A "$(dirname "$SETTINGS_FILE")")"
    start_saver
    xdotool key a
    expect_saver_ended "a key"
    ;;

  names_like_new_files)
    # Names Set once gave its new files, and took for its own.
    write_settings "$SETTINGS_FILE" --drops 150 --fineness 20 --brightness 200
    dir=$(dirname "$SETTINGS_FILE")
    names=(Kalodrin.ini.new.backup Kalodrin.ini.new.before Kalodrin.ini.new.mine01 Kalodrin.ini.new.4194305.0)
    for name in "${names[@]}"; do
      printf '; %s, kept by hand\n[Color]\nCo=90\n' "$name" >"$dir/$name"
      touch -d '1 day ago' "$dir/$name"
    done
    start_xvfb
    open_dialog "$VEMU" /c
    press_set
    [[ $EXIT_STATUS -eq 0 ]] || fail "Set ended with status $EXIT_STATUS: $(cat "$T_WORK/stderr")"
    grep -qx 'Object=150' "$SETTINGS_FILE" || fail "stored: $(cat "$SETTINGS_FILE")"
    for name in "${names[@]}"; do
      [[ $(cat "$dir/$name" 2>&1) == "; $name, kept by hand"$'\n[Color]\nCo=90' ]] ||
        fail "$name was not kept: $(cat "$dir/$name" 2>&1)"
    done
    [[ $(ls -A "$dir" | wc -l) -eq 5 ]] || fail "in the folder: $(ls -A "$dir")"
    ;;

  file_size_limit)
    # The new file would outgrow the limit half-way; the old one stays.
    mkdir -p "$(dirname "$SETTINGS_FILE")"
    {
      printf '; notes kept by hand\n[Notes]\n'
      for i in $(seq 200); do printf 'line%d=some text of the user\n' "$i"; done
      printf '[Object]\nObject=150\n'
    } >"$SETTINGS_FILE"
    cp "$SETTINGS_FILE" "$T_WORK/before"
    limit_kib=$(($(stat -c %s "$SETTINGS_FILE") / 1024))
    ((limit_kib >= 1)) || fail "the file is too small for the case"
    start_xvfb
    for attempt in 1 2; do
      open_dialog bash -c 'ulimit -f "$0"; exec "$@"' "$limit_kib" "$VEMU" /c
      press_failing_set
      expect_set_failed
      cmp -s "$SETTINGS_FILE" "$T_WORK/before" || fail "attempt $attempt changed the file"
      [[ $(ls -A "$(dirname "$SETTINGS_FILE")") == Kalodrin.ini ]] ||
        fail "attempt $attempt left behind: $(ls -A "$(dirname "$SETTINGS_FILE")")"
    done
    ;;

  path_bytes)
    # Folder names that are no UTF-8: the stored values are found, and Set
    # writes to exactly that path.
    export XDG_CONFIG_HOME=$T_WORK/$'conf\xff\xe9'
    SETTINGS_FILE=$XDG_CONFIG_HOME/Kalodrin/Kalodrin.ini
    mkdir -p "$(dirname "$SETTINGS_FILE")"
    printf '[Object]\nObject=150\nPer=20\n' >"$SETTINGS_FILE"
    start_xvfb
    open_dialog "$VEMU" /c
    press_set
    [[ $EXIT_STATUS -eq 0 ]] || fail "Set ended with status $EXIT_STATUS: $(cat "$T_WORK/stderr")"
    [[ $(cat "$SETTINGS_FILE") == $'[Object]\nObject=150\nPer=20\n\n[Color]\nCo=128' ]] ||
      fail "stored: $(cat "$SETTINGS_FILE")"
    # A name mangled on its way through a text type would hold U+FFFD.
    ! ls -A "$T_WORK" | LC_ALL=C grep -q $'\xef\xbf\xbd' || fail "a folder was made: $(ls -A "$T_WORK")"
    ;;

  *)
    fail "unknown case $CASE"
    ;;
esac
echo ok
