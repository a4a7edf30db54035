#!/usr/bin/env bash
# The installer and its uninstaller under Wine, silent (/S), as a user meets
# them: vemu.scr in the user's programs folder, the entry under the user's
# installed apps, the Start-menu entry that opens the dialog, Vemu made the
# current screen saver (or not, with /KEEPSAVER) and the installed saver
# showing vemu-render's frames; then after the uninstaller nothing is left
# but the user's settings, and the saver set before is back, also after an
# install over an earlier one. Each row of the table is an install (or two)
# and an uninstall.
#   installer.sh path/to/vemu.scr path/to/vemu-setup-VERSION.exe path/to/linux/vemu-render VERSION
source "$(dirname "$0")/lib.sh"
usage="usage: $0 vemu.scr vemu-setup.exe linux-vemu-render version"
setup=${2:?$usage}
render=${VEMU_LINUX_RENDER:-${3:?$usage}}
version=${4:?$usage}
[[ -x $render ]] || fail "no Linux render tool at $render"
source "$(dirname "$0")/frames.sh"
FRAMES_RENDER=$render
FRAMES_SIZE=640x480
FRAMES_SETTINGS=(--drops 200 --fineness 40 --brightness 255)
start_xvfb "$FRAMES_SIZE"
# Wine would mirror the Start-menu entry into the Linux desktop's menus.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
export XDG_DATA_HOME=$T_WORK/data

UNINSTALL='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vemu'
DESKTOP='HKCU\Control Panel\Desktop'

# value KEY NAME: prints the text of a registry value, or "absent".
value() {
  reg query "$1" /v "$2"
  case $REG_ANSWER in
    done) sed -n -E "s/^ *$2 +REG_[A-Z_]+ +//p" <<<"$REG_OUT" ;;
    missing) echo absent ;;
    *) fail "cannot read $1\\$2: $(reg_said)" ;;
  esac
}

# expect_value KEY NAME TEXT
expect_value() {
  local got
  got=$(value "$1" "$2")
  [[ $got == "$3" ]] || fail "$1\\$2: expected '$3', found '$got'"
}

# The user's folders as this prefix names them, and their Linux places.
FOLDERS='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
installed="$(value "$FOLDERS" 'Local AppData')\Programs\Vemu"
menu=$(value "$FOLDERS" Programs)
[[ $installed == C:\\* && $menu == C:\\* ]] || fail "no user folders in the prefix: $installed, $menu"
unix_of() {
  local p=${1#C:\\}
  echo "$WINEPREFIX/drive_c/${p//\\//}"
}

# A Japanese system for the rows that ask for one: a glibc locale made here,
# from which Wine takes its language.
japanese=yes
japanese_locale "$T_WORK/locale" || japanese=no

# snapshot NAME: every file of the prefix's drive (not the temporary folders)
# and every value of the current user's registry but Wine's own and the
# settings, one line each.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path '*/Temp' -prune -o -path ./windows/temp -prune -o \
    -print | sort) >"$T_WORK/$1.files"
  local file="Z:${T_WORK//\//\\}\\$1.reg"
  reg export HKCU "$file" /y
  [[ $REG_ANSWER == done ]] || fail "cannot export the registry: $(reg_said)"
  iconv -f UTF-16 -t UTF-8 "$T_WORK/$1.reg" | tr -d '\r' |
    awk '/^\[/ { key = $0; next } NF { print key " " $0 }' |
    grep -v -F -e '[HKEY_CURRENT_USER\Software\Wine' -e '[HKEY_CURRENT_USER\Software\Kalodrin' \
      >"$T_WORK/$1.values" || true
}

# wait_for WHAT SECONDS CMD...: waits until CMD succeeds (the uninstaller, for
# one, runs on from a copy of itself after the program started has ended).
wait_for() {
  local what=$1 limit=$2 _
  shift 2
  for _ in $(seq $((limit * 2))); do
    "$@" && return 0
    sleep 0.5
  done
  fail "$what within $limit s"
}
is_installed() { [[ $(value "$UNINSTALL" DisplayName) == Vemu && -f $(unix_of "$installed")/vemu.scr ]]; }
is_gone() { [[ $(value "$UNINSTALL" DisplayName) == absent && ! -e $(unix_of "$installed") ]]; }

# the_dialog_opens LINK: the Start-menu entry (a Windows path) opens the
# settings dialog; its Cancel button, five controls on from the first, closes it.
the_dialog_opens() {
  wine start "$1" >/dev/null 2>&1 || fail "cannot open $1"
  local win
  win=$(wait_window "$CAPTION" 20) || fail "$1 opened no dialog"
  point_at "$win"
  xdotool key Tab Tab Tab Tab Tab space
  wait_for "Cancel did not close the dialog" 10 \
    bash -c "! xdotool search --onlyvisible --name '^$CAPTION\$' >/dev/null 2>&1"
}

# the_saver_shows_frames PATH: vemu.scr at PATH (as the screen-saver setting
# names it) runs full screen and shows vemu-render's frames; a key ends it.
the_saver_shows_frames() {
  start_bg wine "$1" /s
  local pid=$BG_PID k
  wait_window Form1 20 >/dev/null || fail "the installed saver shows no Form1"
  sleep 3
  k=$(capture_frame installed 1 400) ||
    fail "the installed saver's screen is none of frames 1 to 400 ($T_WORK/installed-1.png)"
  ((k > 10)) || fail "frame $k: the installed saver had hardly begun"
  echo "installed saver: screen = frame $k"
  xdotool key space
  wait_exit "$pid" 10 || fail "a key did not end the installed saver"
}

# An install (or two, one over the other, as an update does) and an
# uninstall a row: NAME | saver set before | installer options | language | installs
rows=(
  "saver before, made current|C:\\windows\\system32\\scrnsave.scr||ja|1"
  "no saver before, made current|||en|1"
  "saver before, kept (unticked)|C:\\windows\\system32\\other.scr|/KEEPSAVER|en|1"
  "saver before, installed twice over|C:\\windows\\system32\\scrnsave.scr||en|2"
)
first=yes
for row in "${rows[@]}"; do
  IFS='|' read -r name before options language installs <<<"$row"
  echo "== $name ($language)"
  lang_env=(LC_ALL=C.UTF-8)
  link_name="Vemu Screen Saver Settings.lnk"
  if [[ $language == ja ]]; then
    if [[ $japanese == yes ]]; then
      lang_env=(LOCPATH="$T_WORK/locale" LC_ALL=ja_JP.UTF-8)
      link_name="Vemu スクリーンセーバーの設定.lnk"
    else
      echo "note: no ja_JP locale could be made here; the row runs in English"
    fi
  fi
  forget_settings
  if [[ -n $before ]]; then
    reg add "$DESKTOP" /v SCRNSAVE.EXE /t REG_SZ /d "$before" /f
  else
    reg delete "$DESKTOP" /v SCRNSAVE.EXE /f
  fi
  [[ $REG_ANSWER != failed ]] || fail "cannot set the saver before: $(reg_said)"
  snapshot before

  for ((i = 0; i < installs; i++)); do
    # shellcheck disable=SC2086
    env "${lang_env[@]}" wine "$setup" /S $options || fail "the installer ended with status $?"
    wait_for "the installer did not finish" 60 is_installed
  done
  [[ -f $(unix_of "$installed")/uninstall.exe ]] || fail "no uninstall.exe in $installed"
  cmp -s "$(unix_of "$installed")/vemu.scr" "$SCR" ||
    fail "the installed vemu.scr is not the one built"
  expect_value "$UNINSTALL" DisplayVersion "$version"
  expect_value "$UNINSTALL" Publisher Kalodrin
  expect_value "$UNINSTALL" DisplayIcon "$installed\\vemu.scr,0"
  expect_value "$UNINSTALL" UninstallString "\"$installed\\uninstall.exe\""
  expect_value "$UNINSTALL" QuietUninstallString "\"$installed\\uninstall.exe\" /S"
  size=$(($(value "$UNINSTALL" EstimatedSize)))
  kb=$(du -sk --apparent-size "$(unix_of "$installed")" | cut -f1)
  ((size > 0 && size >= kb - 8 && size <= kb + 8)) ||
    fail "EstimatedSize $size KB, but the folder holds $kb KB"
  if [[ $options == */KEEPSAVER* ]]; then
    expect_value "$DESKTOP" SCRNSAVE.EXE "${before:-absent}"
  else
    saver=$(value "$DESKTOP" SCRNSAVE.EXE)
    [[ ${saver,,} == "${installed,,}\\vemu.scr" ]] ||
      fail "the current screen saver is '$saver', not the installed vemu.scr"
  fi
  [[ -f $(unix_of "$menu")/$link_name ]] ||
    fail "no Start-menu entry '$link_name' in: $(ls "$(unix_of "$menu")")"
  the_dialog_opens "$menu\\$link_name"
  # The user's settings, stored while Vemu is installed, outlive it.
  store Object Object 200
  store Object Per 40
  store Color Co 255
  if [[ $first == yes ]]; then
    the_saver_shows_frames "$(value "$DESKTOP" SCRNSAVE.EXE)"
    first=no
  fi

  env "${lang_env[@]}" wine "$installed\\uninstall.exe" /S || fail "the uninstaller ended with status $?"
  wait_for "the uninstaller did not finish" 60 is_gone
  snapshot after
  diff "$T_WORK/before.files" "$T_WORK/after.files" >&2 ||
    fail "$name: files left or gone after the uninstall (above)"
  diff "$T_WORK/before.values" "$T_WORK/after.values" >&2 ||
    fail "$name: registry values left or changed after the uninstall (above)"
  expect_stored Object Object 200
  expect_stored Object Per 40
  expect_stored Color Co 255
  echo "ok: $name"
done
# The shared prefix as the other tests expect it: no settings, no saver chosen.
reg delete "$DESKTOP" /v SCRNSAVE.EXE /f
forget_settings
echo "ok: installed, listed, made current or not, shown, uninstalled to the settings alone"
