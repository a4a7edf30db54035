# Shared helpers for the tests of vemu.scr under Wine: everything from the
# Linux process tests (own Xvfb, cleanup) plus a Wine prefix and the registry.
#
# The prefix comes from VEMU_WINEPREFIX, prepared once by the test stage
# (scripts/test.d/win32.sh) and shared by the tests, which therefore run one
# after the other. A test started on its own makes a temporary prefix of its
# own (Wine takes some 15 seconds to prepare one).
source "$(dirname "${BASH_SOURCE[0]}")/../process/lib.sh"

export WINEDEBUG=-all
# Wine takes Windows' locale and code page from the Unix locale, and without
# one it cannot even write a Japanese window title or file name: the tests
# run on an English Windows in UTF-8, whatever the caller's locale, unless a
# test sets another (the installer's Japanese row).
export LC_ALL=C.UTF-8
# No Mono or Gecko installer dialogs when a prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ -n ${VEMU_WINEPREFIX:-} ]]; then
  export WINEPREFIX=$VEMU_WINEPREFIX
else
  export WINEPREFIX=$T_WORK/wineprefix
fi

SCR=${1:?usage: $0 path/to/vemu.scr}
CAPTION='スクリーンセーバー　Vemu　設定画面'
KEY='HKCU\Software\Kalodrin'

w_cleanup() {
  # Every Windows process of this test and the Wine server end with it, so
  # the next test starts from a clean session on its own display.
  wineserver -k 2>/dev/null || true
  t_cleanup
}
trap w_cleanup EXIT

# reg ARGS...: Wine's reg tool. REG_ANSWER is "done", "missing" (reg's own
# "Unable to find ...") or "failed"; what it printed (both streams) is in
# REG_OUT and its status in REG_STATUS. Wine now and then does not run a
# program at all (status 1, nothing printed), so a failure is tried again,
# three times in all.
reg() {
  local _
  for _ in 1 2 3; do
    REG_STATUS=0
    # Into a file, not a pipe: the background processes Wine starts with a
    # session's first program keep its output open, and a pipe would not end.
    wine reg "$@" >"$T_WORK/reg.out" 2>&1 || REG_STATUS=$?
    REG_OUT=$(tr -d '\r' <"$T_WORK/reg.out")
    if ((REG_STATUS == 0)); then
      REG_ANSWER=done
      return 0
    fi
    if grep -q 'Unable to find the specified registry' <<<"$REG_OUT"; then
      REG_ANSWER=missing
      return 0
    fi
    REG_ANSWER=failed
    echo "note: reg $1 did not run ($(reg_said)); trying again" >&2
    sleep 1
  done
}

# reg_said: what reg printed, on one line, for a failure message.
reg_said() {
  echo "reg $REG_STATUS: $(tr '\n' ' ' <<<"$REG_OUT")"
}

# forget_settings: no stored settings, as on a first start.
forget_settings() {
  reg delete "$KEY" /f
  [[ $REG_ANSWER != failed ]] || fail "cannot forget the settings: $(reg_said)"
}

# store SECTION KEY TEXT: a setting as a hand edit would leave it.
store() {
  reg add "$KEY\\$1" /v "$2" /t REG_SZ /d "$3" /f
  [[ $REG_ANSWER == done ]] || fail "cannot store $1/$2 in the registry: $(reg_said)"
}

# stored SECTION KEY: prints "TYPE TEXT" of a stored value, or "absent".
stored() {
  reg query "$KEY\\$1" /v "$2"
  case $REG_ANSWER in
    done)
      awk -v k="$2" '$1 == k {print $2, $3; found = 1} END {if (!found) print "unreadable"}' \
        <<<"$REG_OUT"
      ;;
    missing) echo absent ;;
    *) echo "unreadable ($(reg_said))" ;;
  esac
}

# expect_stored SECTION KEY TEXT: the value is a string holding TEXT.
expect_stored() {
  local got
  got=$(stored "$1" "$2")
  [[ $got == "REG_SZ $3" ]] || fail "$1/$2: expected REG_SZ $3, found $got"
}

# japanese_locale FOLDER: makes the glibc locale ja_JP.UTF-8 in FOLDER, from
# which Wine takes a Japanese system (LOCPATH=FOLDER LC_ALL=ja_JP.UTF-8);
# fails where it cannot be made.
japanese_locale() {
  mkdir -p "$1"
  localedef -c -i ja_JP -f UTF-8 "$1/ja_JP.UTF-8" >/dev/null 2>&1 || true
  [[ -d $1/ja_JP.UTF-8 ]]
}

# start_scr ARGS...: vemu.scr in the background; its pid is in BG_PID.
start_scr() {
  start_bg wine "$SCR" "$@"
}

# point_at WINDOW: the pointer over a window, which gives it the keyboard (no
# window manager runs, so the focus follows the pointer).
point_at() {
  xdotool mousemove --window "$1" 20 10
  sleep 0.2
}

bash "$(dirname "${BASH_SOURCE[0]}")/prepare_prefix.sh" || fail "no Wine prefix at $WINEPREFIX"
# One Wine server for the whole test, ended by the cleanup: a server that
# stops between two steps could still be saving the registry when the next
# step (a reg query) starts another.
wineserver -k 2>/dev/null || true
wineserver -p
