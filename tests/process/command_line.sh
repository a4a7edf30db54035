#!/usr/bin/env bash
# The command line of the real program: --help and --version, the options
# that give a setting for one run, the end without a display, and Qt's own
# options, which must not reach Qt.
#   command_line.sh VEMU HOST_HELPER
source "$(dirname "$0")/lib.sh"
VEMU=$1
HOST=$2

# run_vemu STATUS ARGS...: runs the program with a time limit; fails unless it
# ends with STATUS. Its output is in $T_WORK/out and $T_WORK/err.
run_vemu() {
  local want=$1 status=0
  shift
  timeout 10 "$VEMU" "$@" >"$T_WORK/out" 2>"$T_WORK/err" || status=$?
  [[ $status -eq $want ]] ||
    fail "'vemu $*' ended with $status, not $want: $(head -c 300 "$T_WORK/err")"
}

# one_line_error PREFIX: stderr is exactly one line, starting with PREFIX.
one_line_error() {
  [[ $(wc -l <"$T_WORK/err") -eq 1 ]] || fail "stderr is not one line: $(head -c 300 "$T_WORK/err")"
  [[ $(head -c ${#1} "$T_WORK/err") == "$1" ]] || fail "stderr does not start with '$1': $(cat "$T_WORK/err")"
}

# --- Help and the version: stdout, status 0, and no display needed.
(
  unset DISPLAY
  run_vemu 0 --version
  version=$(sed -n 's/^project(Vemu VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
  [[ $(cat "$T_WORK/out") == "vemu $version" ]] || fail "--version printed '$(cat "$T_WORK/out")', not 'vemu $version'"
  # Help only as the first argument, whatever follows it.
  for args in --help -h "--help --drops x" "-h /c"; do
    # shellcheck disable=SC2086
    run_vemu 0 $args
    grep -q '^Usage:' "$T_WORK/out" || fail "'vemu $args' printed no usage"
    for word in --root --window-id /c /p Kalodrin.ini DISPLAY XSCREENSAVER_WINDOW 'Exit status'; do
      grep -qF -- "$word" "$T_WORK/out" || fail "'vemu $args' says nothing of $word"
    done
    [[ ! -s $T_WORK/err ]] || fail "'vemu $args' wrote to stderr: $(cat "$T_WORK/err")"
  done
  # Each setting's option line, as the help lists them, is one the saver
  # takes: its upper limit is refused only for want of a display.
  mapfile -t settings < <(sed -n 's/^  \(--[a-z-]*\) N .* to \([0-9]*\), default [0-9]*$/\1 \2/p' "$T_WORK/out")
  ((${#settings[@]} >= 3)) || fail "the help lists ${#settings[@]} settings: $(cat "$T_WORK/out")"
  for setting in "${settings[@]}"; do
    # shellcheck disable=SC2086
    run_vemu 1 $setting
    one_line_error "vemu: cannot open display"
  done
)

# --- No display: one line and status 1 in every mode that needs one, never
# Qt's abort (status 134, a core dump). A preview request is answered the
# same way without a display, and ends at once with 0 when there is one.
unused_display=":$((1000 + RANDOM % 5000))"
while [[ -e /tmp/.X11-unix/X${unused_display#:} ]]; do unused_display=":$((1000 + RANDOM % 5000))"; done
for display in unset "" "$unused_display" "not a display"; do
  for args in "" "/c" "/p" "/P 1234" "/s --drops 120" "--root" "--window-id 0x200001" "-window-id 77" \
    "--background"; do
    (
      if [[ $display == unset ]]; then unset DISPLAY; else export DISPLAY=$display; fi
      export XSCREENSAVER_WINDOW=0x200001 WAYLAND_DISPLAY=wayland-none
      # shellcheck disable=SC2086
      run_vemu 1 $args
      one_line_error "vemu: cannot open display"
    ) || exit 1
  done
done
# A list of platforms for Qt to try in turn is checked as a whole: with
# neither display there, one line; with X there, any list naming xcb starts.
platform_lists=("xcb;wayland" "wayland;xcb" "wayland-egl;xcb:no-xi2")
for platform in "${platform_lists[@]}"; do
  for args in "" "/c" "/p"; do
    (
      unset DISPLAY
      export QT_QPA_PLATFORM=$platform WAYLAND_DISPLAY=wayland-none
      # shellcheck disable=SC2086
      run_vemu 1 $args
      one_line_error "vemu: cannot open display: DISPLAY is not set"
    ) || exit 1
  done
done
start_xvfb 320x240
run_vemu 0 /p
for platform in "${platform_lists[@]}" wayland; do
  (
    export QT_QPA_PLATFORM=$platform WAYLAND_DISPLAY=wayland-none
    [[ $platform == wayland ]] || run_vemu 0 /p
    # A host's window is on X whatever the variable asks for: the start gets
    # as far as looking for the window.
    run_vemu 1 --window-id 0x1 --drops 120
    one_line_error "vemu: there is no window 0x1 to draw into"
  ) || exit 1
done

# --- Options that cannot be used: one line, status 2, no window, and the
# settings file as it was (byte for byte, or still absent).
watch_windows
cases=(
  '--drops x|vemu: --drops "x" is not a number'
  '--drops 201|vemu: --drops 201 is outside 50 to 200'
  '--fineness 2.5|vemu: --fineness 2.5 is outside 3 to 40'
  '--brightness=1e3|vemu: --brightness 1e3 is outside 64 to 255'
  '--brightness|vemu: --brightness needs a value'
  '--drops 60 --drops 70|vemu: --drops given twice'
  '--drops 1e400|vemu: --drops 1e400 is outside 50 to 200'
  '--fineness=1e-400|vemu: --fineness 1e-400 is outside 3 to 40'
  '--window-id 0x200001 --window-id 0x200002|vemu: --window-id given twice'
  '--root --drop 60 --drops x|vemu: --drops "x" is not a number'
  '--window-id 0x200001 --brightness 300|vemu: --brightness 300 is outside 64 to 255'
)
for stored in absent present; do
  if [[ $stored == present ]]; then
    mkdir -p "$(dirname "$SETTINGS_FILE")"
    printf '; kept\n[Object]\nObject=150\nPer=5\n\n[Color]\nCo=200\n' >"$SETTINGS_FILE"
    cp "$SETTINGS_FILE" "$T_WORK/settings.before"
  fi
  for c in "${cases[@]}"; do
    # shellcheck disable=SC2086
    run_vemu 2 ${c%%|*}
    [[ $(cat "$T_WORK/err") == "${c#*|}" ]] || fail "'vemu ${c%%|*}' said '$(cat "$T_WORK/err")', not '${c#*|}'"
    if [[ $stored == absent ]]; then
      [[ ! -e $SETTINGS_FILE ]] || fail "'vemu ${c%%|*}' created $SETTINGS_FILE"
    else
      cmp -s "$SETTINGS_FILE" "$T_WORK/settings.before" || fail "'vemu ${c%%|*}' changed the settings file"
    fi
  done
done
[[ $(windows_seen) -eq 0 ]] || fail "a refused option opened a window"

# --- The switch comes before help: /c --help opens the dialog, /s -h and
# /s --help run the saver.
CAPTION='スクリーンセーバー　Vemu　設定画面'
start_bg "$VEMU" /c --help
wait_window "$CAPTION" >/dev/null || fail "'vemu /c --help' opened no dialog"
kill "$BG_PID"
wait "$BG_PID" 2>/dev/null || true
for args in "/s -h" "/s --help"; do
  # shellcheck disable=SC2086
  start_saver $args
  expect_saver_kept "'vemu $args'"
  kill "$SAVER_PID"
  wait "$SAVER_PID" 2>/dev/null || true
done

# --- An unknown "--" argument runs the saver all the same, with one line on
# stderr naming it, so that a typo is noticed. The real options still count:
# the brightness given after the typo shows on screen.
for c in '--foo|--foo' '/s --fps 30|--fps' '--|--' '--drop 150|--drop'; do
  # shellcheck disable=SC2086
  start_saver ${c%%|*} 2>"$T_WORK/err"
  expect_saver_kept "'vemu ${c%%|*}'"
  kill "$SAVER_PID"
  wait "$SAVER_PID" 2>/dev/null || true
  one_line_error "vemu: \"${c#*|}\" passed over: "
done

# --- A given value is used for the run and written nowhere. The brightness
# shows on screen: the brightest pixel follows it.
# peak_of ARGS...: the peak green of the full-screen saver.
peak_of() {
  start_saver "$@"
  peak_green
  kill "$SAVER_PID"
  wait "$SAVER_PID" 2>/dev/null || true
}
low=$(peak_of --brightness 64)
high=$(peak_of --brightness=255)
stored=$(peak_of)
typo_high=$(peak_of --brihgtness 64 --brightness 255 2>/dev/null)
echo "peak green: --brightness 64: $low, stored 200: $stored, --brightness 255: $high," \
  "after a typo: $typo_high"
((high > low * 3 / 2)) || fail "--brightness 255 is not brighter than 64 on screen ($high, $low)"
((typo_high > low * 3 / 2)) || fail "after a typo --brightness 255 is not brighter ($typo_high, $low)"
((stored > low && stored < high)) || fail "the stored 200 does not lie between ($low, $stored, $high)"
cmp -s "$SETTINGS_FILE" "$T_WORK/settings.before" || fail "a run with options changed the settings file"

# In a host's window too (the host's window at the top left of the screen).
start_host 160 120 0 0
hosted_peak_of() {
  local pid
  "$VEMU" --window-id "$HOST_ID" "$@" &
  pid=$!
  peak_green 160x120+0+0
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}
hlow=$(hosted_peak_of --brightness 64)
hhigh=$(hosted_peak_of --brightness 255)
echo "peak green in a host's window: --brightness 64: $hlow, --brightness 255: $hhigh"
((hhigh > hlow * 3 / 2)) || fail "in a host's window --brightness 255 is not brighter than 64 ($hhigh, $hlow)"

# --- Qt's own options are the program's arguments like any other: Qt never
# sees them. -reverse would mirror the dialog, -display would open another
# server, -platform another platform.
# dialog_shot FILE ARGS...: the dialog's window as a picture.
dialog_shot() {
  local file=$1 pid win
  shift
  "$VEMU" "$@" &
  pid=$!
  win=$(wait_window "$CAPTION") || fail "'vemu $*' opened no dialog"
  sleep 0.5
  timeout 10 import -window "$win" "$file"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
dialog_shot "$T_WORK/plain.png" /c
dialog_shot "$T_WORK/reverse.png" /c -reverse
[[ $(compare -metric AE "$T_WORK/plain.png" "$T_WORK/reverse.png" null: 2>&1) == 0 ]] ||
  fail "'vemu /c -reverse' does not look like 'vemu /c'"

for args in "-display :9999" "-platform offscreen" "-reverse -style fusion"; do
  # shellcheck disable=SC2086
  start_saver $args
  expect_saver_kept "'vemu $args'"
  kill "$SAVER_PID"
  wait "$SAVER_PID" 2>/dev/null || true
done
echo "ok"
