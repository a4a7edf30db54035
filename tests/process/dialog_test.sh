#!/usr/bin/env bash
# The settings dialog of the real program in a virtual X server, driven with
# xdotool; the settings file is read back from disk.
#   dialog_test.sh VEMU CASE [ATSPI_NAMES]
# Each case is registered as its own test and starts its own X server.
source "$(dirname "$0")/lib.sh"

VEMU=$1
CASE=$2
ATSPI_NAMES=${3:-}
CAPTION='スクリーンセーバー　Vemu　設定画面'

# Control centres in pixels within the client area at 96 dots per inch, and
# the client area's size.
below=$(dialog_rows_below) || exit 1
TEXT1=(256 113)
TEXT2=(256 169)
TEXT3=(256 225)
SET=(52 $((260 + below)))
CANCEL=(152 $((260 + below)))
RESTORE=(252 $((260 + below)))
CLIENT_W=312
CLIENT_H=$((283 + below))

# ini_value SECTION KEY: the value as written in the settings file.
ini_value() {
  awk -v want="[$1]" -v key="$2" '
    /^\[/ { section = $0; next }
    section == want && index($0, key "=") == 1 { print substr($0, length(key) + 2); found = 1 }
    END { exit !found }' "$SETTINGS_FILE"
}

# expect_stored OBJECT PER CO: the file holds exactly these texts.
expect_stored() {
  [[ -f $SETTINGS_FILE ]] || fail "no settings file at $SETTINGS_FILE"
  local got
  got="$(ini_value Object Object || echo '?') $(ini_value Object Per || echo '?') $(ini_value Color Co || echo '?')"
  [[ $got == "$1 $2 $3" ]] || fail "stored '$got', expected '$1 $2 $3'; file: $(cat "$SETTINGS_FILE")"
}

# open_dialog [ARG]: starts the program in configuration mode; the dialog's
# window id is in WIN, the process id in PID.
open_dialog() {
  start_bg "$VEMU" "${1:-/c}" 2>"$T_WORK/stderr"
  PID=$BG_PID
  WIN=$(wait_window "$CAPTION") || fail "no window named $CAPTION"
  # Let the dialog take the keyboard before anything is typed.
  xdotool windowfocus --sync "$WIN" 2>/dev/null || true
  sleep 0.2
}

click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }

# type_into X Y TEXT: replaces a text box's text key by key.
type_into() {
  click "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 30 "$3"
}

expect_exit() {
  wait_exit "$PID" 5 ||
    fail "the program did not end; $(count_windows "$CAPTION") dialog windows; stderr: $(cat "$T_WORK/stderr")"
  [[ $EXIT_STATUS -eq $1 ]] || fail "exit status $EXIT_STATUS, expected $1; stderr: $(cat "$T_WORK/stderr")"
}

case $CASE in
  opens)
    # Both spellings of the switch, with and without a window number after it,
    # open only the dialog; the saver window never appears.
    start_xvfb
    for arg in /c /C /c:1234 "/c 1234"; do
      open_dialog "$arg"
      sleep 0.3
      [[ $(count_windows Form1) -eq 0 ]] || fail "$arg: a Form1 window is mapped"
      names=$(xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do
        xdotool getwindowname "$w"
      done | sort -u)
      [[ $names == "$CAPTION" ]] || fail "$arg: mapped windows: $names"
      geometry=$(xwininfo -id "$WIN" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
      [[ $geometry == "${CLIENT_W}x$CLIENT_H" ]] || fail "$arg: client area $geometry"
      click "${CANCEL[@]}"
      expect_exit 0
    done
    ;;

  no_locale)
    # Started with no locale at all, as on a freshly installed system, the
    # window carries its Japanese name in both of its names: _NET_WM_NAME,
    # which desktops show, and the older WM_NAME, which window managers and
    # tools without the newer one read (xdotool's search among them).
    start_xvfb
    unset LANG LANGUAGE "${!LC_@}"
    open_dialog
    for name in _NET_WM_NAME WM_NAME; do
      # xprop writes the name in its own locale's character set.
      got=$(LC_ALL=C.UTF-8 xprop -id "$WIN" -notype "$name")
      [[ $got == "$name = \"$CAPTION\"" ]] || fail "with no locale, $got"
    done
    click "${CANCEL[@]}"
    expect_exit 0
    ;;

  set)
    # Focus starts on HScroll1: the arrow keys move it, Tab reaches Text1 and
    # then HScroll2; Text3 is typed into.
    start_xvfb
    open_dialog
    xdotool key --delay 10 $(printf 'Right %.0s' $(seq 20))
    xdotool key Tab Tab
    xdotool key --delay 10 $(printf 'Left %.0s' $(seq 5))
    type_into "${TEXT3[@]}" 200
    click "${SET[@]}"
    expect_exit 0
    expect_stored 120 5 200
    ;;

  set_typed)
    # Over values stored earlier, all three typed into the text boxes; the
    # file then holds the plain decimal texts.
    start_xvfb
    write_settings "$SETTINGS_FILE" --drops 60 --fineness 20 --brightness 100
    open_dialog
    type_into "${TEXT1[@]}" 120
    type_into "${TEXT2[@]}" 5
    type_into "${TEXT3[@]}" 200
    click "${SET[@]}"
    expect_exit 0
    expect_stored 120 5 200
    ;;

  cancel)
    # A hand-edited file, odd values and all, stays byte for byte.
    start_xvfb
    mkdir -p "$(dirname "$SETTINGS_FILE")"
    printf '; kept by hand\n[Object]\nObject=49.6\nPer=abc\n\n[Color]\nCo=300\n' >"$SETTINGS_FILE"
    cp "$SETTINGS_FILE" "$T_WORK/before"
    open_dialog
    type_into "${TEXT1[@]}" 150
    xdotool key Tab Right Right
    click "${RESTORE[@]}"
    click "${CANCEL[@]}"
    expect_exit 0
    cmp -s "$SETTINGS_FILE" "$T_WORK/before" || fail "the settings file changed: $(cat "$SETTINGS_FILE")"
    ;;

  cancel_none)
    start_xvfb
    open_dialog
    type_into "${TEXT1[@]}" 150
    click "${CANCEL[@]}"
    expect_exit 0
    [[ ! -e $SETTINGS_FILE ]] || fail "Cancel created $SETTINGS_FILE"
    [[ -z $(ls -A "$XDG_CONFIG_HOME") ]] || fail "Cancel left files: $(ls -A "$XDG_CONFIG_HOME")"
    ;;

  restore)
    start_xvfb
    write_settings "$SETTINGS_FILE" --drops 120 --fineness 5 --brightness 200
    open_dialog
    click "${RESTORE[@]}"
    click "${SET[@]}"
    expect_exit 0
    expect_stored 100 10 128
    ;;

  close_box)
    # The close box, as a window manager delivers it (WM_DELETE_WINDOW), saves
    # the values read at load time, validated, and not what the bars show.
    start_xvfb
    start_wm
    write_settings "$SETTINGS_FILE" --drops 120 --fineness abc --brightness 300
    open_dialog
    # The window asks for a close box and neither a minimise nor a maximise
    # button (Motif hints: functions, then decorations), and for one fixed
    # size; the window manager then offers closing but no resizing or
    # maximising. (This one still offers minimising to every window.)
    read -r _ functions decorations _ < <(xprop -id "$WIN" _MOTIF_WM_HINTS |
      sed 's/.*= //; s/,//g')
    ((functions & 32)) || fail "no close function in the Motif hints: $functions"
    ((!(functions & (8 | 16)))) || fail "minimise or maximise function: $functions"
    ((!(decorations & (32 | 64)))) || fail "minimise or maximise button: $decorations"
    hints=$(xprop -id "$WIN" WM_NORMAL_HINTS)
    [[ $hints == *"minimum size: $CLIENT_W by $CLIENT_H"* &&
      $hints == *"maximum size: $CLIENT_W by $CLIENT_H"* ]] ||
      fail "size hints: $hints"
    actions=$(xprop -id "$WIN" _NET_WM_ALLOWED_ACTIONS)
    [[ $actions == *_NET_WM_ACTION_CLOSE* ]] || fail "no close action: $actions"
    for no in RESIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
      [[ $actions != *_NET_WM_ACTION_$no* ]] || fail "$no allowed: $actions"
    done
    type_into "${TEXT1[@]}" 150
    type_into "${TEXT2[@]}" 30
    click "${RESTORE[@]}"
    wmctrl -i -c "$WIN"
    expect_exit 0
    expect_stored 120 10 128
    ;;

  escape)
    # Neither Escape nor Enter closes the dialog or saves.
    start_xvfb
    open_dialog
    xdotool key Escape Return
    click "${TEXT1[@]}"
    xdotool key Escape Return KP_Enter
    sleep 0.3
    still_running "$PID" || fail "the dialog ended"
    [[ -n $(xdotool search --onlyvisible --name "^$CAPTION\$" 2>/dev/null) ]] || fail "the dialog is gone"
    [[ ! -e $SETTINGS_FILE ]] || fail "settings were saved"
    click "${CANCEL[@]}"
    expect_exit 0
    ;;

  save_fails)
    # The settings folder cannot be created under a regular file: Set and the
    # close box both show why in a message box, which stays until it is
    # answered, report the file on one line and end with a failure.
    start_xvfb
    start_wm
    touch "$T_WORK/plain"
    export XDG_CONFIG_HOME=$T_WORK/plain/config
    SETTINGS_FILE=$XDG_CONFIG_HOME/Kalodrin/Kalodrin.ini
    for how in set close; do
      open_dialog
      if [[ $how == set ]]; then click "${SET[@]}"; else wmctrl -i -c "$WIN"; fi
      for _ in $(seq 100); do
        (($(count_windows "$CAPTION") >= 2)) && break
        sleep 0.05
      done
      (($(count_windows "$CAPTION") >= 2)) || fail "$how: no message box after the failed save"
      sleep 0.5
      still_running "$PID" || fail "$how: the program ended before the message was read"
      # The box has the focus (it is modal); Return answers its one button.
      xdotool key Return
      wait_exit "$PID" 5 || fail "$how: the program did not end after the message"
      [[ $EXIT_STATUS -ne 0 ]] || fail "$how: a failed save ended with status 0"
      [[ $(wc -l <"$T_WORK/stderr") -eq 1 ]] || fail "$how: stderr: $(cat "$T_WORK/stderr")"
      grep -qF "$SETTINGS_FILE" "$T_WORK/stderr" || fail "$how: stderr: $(cat "$T_WORK/stderr")"
    done
    ;;

  beside_saver)
    # A configuration start opens the dialog while a saver runs, and the
    # saver goes on in front of it, keys and all: the first key ends the
    # saver and not the dialog, which is then there to use.
    start_xvfb
    start_saver
    open_dialog /c
    expect_saver_kept "opening the dialog"
    xdotool key shift
    expect_saver_ended "a key over the dialog"
    still_running "$PID" || fail "the key that ended the saver ended the dialog too"
    xdotool windowfocus --sync "$WIN" 2>/dev/null || true
    type_into "${TEXT2[@]}" 20
    click "${SET[@]}"
    expect_exit 0
    expect_stored 100 20 128
    ;;

  holds_lock)
    # The open dialog counts as a running instance: a saver started over it
    # ends at once without a window, while a second configuration start never
    # asks and opens its dialog. Once the dialog is gone a saver runs again.
    start_xvfb
    open_dialog /c
    first=$PID
    for args in "" "/s"; do
      # shellcheck disable=SC2086
      start_bg "$VEMU" $args
      wait_exit "$BG_PID" 2 || fail "a saver \"$args\" started over the open dialog"
      [[ $EXIT_STATUS -eq 0 ]] || fail "the saver \"$args\" ended with status $EXIT_STATUS"
    done
    [[ $(count_windows Form1) -eq 0 ]] || fail "a Form1 window appeared over the dialog"
    start_bg "$VEMU" /c
    second=$BG_PID
    for _ in $(seq 100); do [[ $(count_windows "$CAPTION") -eq 2 ]] && break; sleep 0.05; done
    [[ $(count_windows "$CAPTION") -eq 2 ]] || fail "a second dialog did not open beside the first"
    kill -9 "$second"
    wait "$second" 2>/dev/null || true
    for _ in $(seq 100); do [[ $(count_windows "$CAPTION") -eq 1 ]] && break; sleep 0.05; done
    [[ $(count_windows "$CAPTION") -eq 1 ]] || fail "the killed dialog's window stayed"
    still_running "$first" || fail "the first dialog ended with the second"
    xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowraise "$WIN"
    click "${CANCEL[@]}"
    expect_exit 0
    still_running "$first" && fail "Cancel did not end the first dialog"
    start_saver
    expect_saver_kept "the dialog's end"
    ;;

  every_dialog_counts)
    # Every open dialog counts as an instance, not only the first: with two
    # open and the first closed, a saver still does not start over the
    # second; a dialog opened over a running saver still counts once that
    # saver has ended.
    start_xvfb
    open_dialog /c
    first=$PID
    first_win=$WIN
    start_bg "$VEMU" /c
    second=$BG_PID
    for _ in $(seq 100); do [[ $(count_windows "$CAPTION") -eq 2 ]] && break; sleep 0.05; done
    [[ $(count_windows "$CAPTION") -eq 2 ]] || fail "the second dialog did not open"
    WIN=$first_win
    xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowraise "$WIN"
    click "${CANCEL[@]}"
    PID=$first
    expect_exit 0
    start_bg "$VEMU"
    wait_exit "$BG_PID" 3 || fail "a saver started over the second dialog once the first closed"
    [[ $(count_windows Form1) -eq 0 ]] || fail "a Form1 window appeared over the second dialog"
    kill -9 "$second"
    wait "$second" 2>/dev/null || true
    for _ in $(seq 100); do [[ $(count_windows "$CAPTION") -eq 0 ]] && break; sleep 0.05; done

    start_saver
    open_dialog /c
    expect_saver_kept "opening the dialog"
    xdotool key shift
    expect_saver_ended "a key over the dialog"
    start_bg "$VEMU"
    wait_exit "$BG_PID" 3 || fail "a saver started over the dialog opened beside the saver before"
    [[ $(count_windows Form1) -eq 0 ]] || fail "a Form1 window appeared over the dialog"
    xdotool windowfocus --sync "$WIN" 2>/dev/null || true
    click "${CANCEL[@]}"
    expect_exit 0
    start_saver
    expect_saver_kept "the last dialog's end"
    ;;

  no_session_bus)
    # Without a session bus named (the address unset or empty), libdbus
    # would start one (dbus-launch and a dbus-daemon, which outlive the
    # program and write into ~/.dbus). Neither the dialog nor the saver
    # starts one: they leave no process behind, and their home holds the
    # settings alone. A bus that dbus-launch started earlier for the display
    # is still found by the dialog, and a screen reader reads it over that.
    # What the program starts inherits its HOME, which tells its processes
    # from everyone else's.
    command -v dbus-launch >/dev/null || fail "dbus-launch (dbus-x11) is not installed"
    start_xvfb
    home=$T_WORK/home
    bus_home=$T_WORK/bus-home
    mkdir -p "$home" "$bus_home"
    # own_processes HOME: "PID COMMAND" of each process whose HOME it is.
    own_processes() {
      local environ pid
      for environ in $(grep -lszxF "HOME=$1" /proc/[0-9]*/environ); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
      done
      return 0
    }
    # end_own_processes: ends the test's bus, and whatever a failing dialog
    # started.
    end_own_processes() {
      local pid _
      for _ in 1 2 3; do
        for pid in $({ own_processes "$bus_home" && own_processes "$home"; } | cut -d' ' -f1); do
          kill "$pid" 2>/dev/null || true
        done
        sleep 0.1
      done
    }
    trap 'end_own_processes; t_cleanup' EXIT
    # run_vemu ADDRESS ARGS...: the program with the bus address unset (-)
    # or as given, and its settings in its home.
    run_vemu() {
      local address=(-u DBUS_SESSION_BUS_ADDRESS)
      [[ $1 == - ]] || address=("DBUS_SESSION_BUS_ADDRESS=$1")
      shift
      start_bg env -u XDG_CONFIG_HOME "${address[@]}" HOME="$home" \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$VEMU" "$@" 2>"$T_WORK/stderr"
      PID=$BG_PID
    }
    dialog() {
      run_vemu "$1" /c
      WIN=$(wait_window "$CAPTION") || fail "no window named $CAPTION"
      xdotool windowfocus --sync "$WIN" 2>/dev/null || true
    }
    expect_nothing_left() {
      local left
      for _ in $(seq 20); do
        left=$(own_processes "$home")
        [[ -z $left ]] && break
        sleep 0.1
      done
      [[ -z $left ]] || fail "$1: left running: $left"
      [[ ! -s $T_WORK/stderr ]] || fail "$1: stderr: $(cat "$T_WORK/stderr")"
      [[ $(cd "$home" && find . -mindepth 1 | sort | tr '\n' ' ') == \
        "./.config ./.config/Kalodrin ./.config/Kalodrin/Kalodrin.ini " ]] ||
        fail "$1: in the home folder: $(cd "$home" && find . -mindepth 1)"
      [[ -z $(ls -A "$XDG_RUNTIME_DIR" | grep -v '^vemu.*\.lock$') ]] ||
        fail "$1: in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
    }

    dialog -
    sleep 1
    [[ $(own_processes "$home") == "$PID "* && $(own_processes "$home" | wc -l) -eq 1 ]] ||
      fail "the dialog started: $(own_processes "$home")"
    click "${SET[@]}"
    expect_exit 0
    expect_nothing_left "no bus"
    run_vemu "" /s
    wait_window Form1 >/dev/null || fail "no Form1 window appeared: $(cat "$T_WORK/stderr")"
    sleep 1
    [[ $(own_processes "$home" | wc -l) -eq 1 ]] || fail "the saver started: $(own_processes "$home")"
    xdotool key a
    expect_exit 0
    expect_nothing_left "the saver, an empty address"

    # The bus and what it starts (AT-SPI's own bus) keep to a home and a
    # runtime folder of their own.
    mkdir -m 700 "$bus_home/runtime"
    eval "$(HOME=$bus_home XDG_RUNTIME_DIR=$bus_home/runtime dbus-launch --autolaunch="$(cat /var/lib/dbus/machine-id 2>/dev/null ||
      cat /etc/machine-id)" --sh-syntax --close-stderr)"
    [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || fail "dbus-launch started no bus"
    dialog ""
    DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS HOME=$bus_home \
      XDG_RUNTIME_DIR=$bus_home/runtime /usr/bin/python3 "$ATSPI_NAMES" vemu 60 >"$T_WORK/atspi.txt" ||
      fail "the dialog is not reachable over AT-SPI on the display's bus"
    grep -qxF 'push button: 設定' "$T_WORK/atspi.txt" || fail "AT-SPI: $(cat "$T_WORK/atspi.txt")"
    [[ $(own_processes "$home" | wc -l) -eq 1 ]] || fail "the dialog started: $(own_processes "$home")"
    click "${CANCEL[@]}"
    expect_exit 0
    expect_nothing_left "the display's bus, an empty address"
    ;;

  saver_after_set)
    # What Set stores is what the next saver start shows: the brightness is
    # the blue channel of the nearest things drawn and caps all the others.
    start_xvfb
    for co in 64 255; do
      open_dialog
      type_into "${TEXT3[@]}" $co
      click "${SET[@]}"
      expect_exit 0
      expect_stored 100 10 $co
      start_saver
      sleep 1.5
      screenshot "$T_WORK/saver-$co.png"
      xdotool key a
      expect_saver_ended "a key"
      blue[co]=$(convert "$T_WORK/saver-$co.png" -channel B -separate -format '%[fx:int(255*maxima)]' info:)
    done
    ((blue[64] > 0 && blue[64] <= 64)) || fail "brightness 64 drew blue up to ${blue[64]}"
    ((blue[255] > 128)) || fail "brightness 255 drew blue only up to ${blue[255]}"
    ;;

  *)
    fail "unknown case $CASE"
    ;;
esac
echo "ok $CASE"
