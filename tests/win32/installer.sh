#!/usr/bin/env bash
# The installer and its uninstaller under Wine, silent (/S), as a user meets
# them: vemu.scr in the user's programs folder, the entry under the user's
# installed apps, the Start-menu entry that opens the dialog (and Wine's
# mirror of it in the Linux desktop's menus), Vemu made the current screen
# saver (or not, with /KEEPSAVER) and the installed saver showing
# vemu-render's frames; then after the uninstaller nothing is left but the
# user's settings (no temporary copy of the uninstaller, no menu entry), and
# the saver set before is back, also after an update and after vemu.scr was
# deleted by hand from a folder whose short name differs. An update over a
# running saver fails as a whole, and says so by its status. Each row of the
# table is an install (or an update too) and an uninstall.
#   installer.sh path/to/vemu.scr path/to/vemu-setup-VERSION.exe path/to/linux/vemu-render VERSION
#                path/to/vemu-test-run-line.exe path/to/linux/vemu-test-capture
source "$(dirname "$0")/lib.sh"
usage="usage: $0 vemu.scr vemu-setup.exe linux-vemu-render version vemu-test-run-line.exe linux-vemu-test-capture"
setup=${2:?$usage}
render=${VEMU_LINUX_RENDER:-${3:?$usage}}
version=${4:?$usage}
run_line=${5:?$usage}
capture=${6:?$usage}
[[ -x $render ]] || fail "no Linux render tool at $render"
[[ -x $capture ]] || fail "no Linux capture helper at $capture"
source "$(dirname "$0")/frames.sh"
FRAMES_RENDER=$render
FRAMES_CAPTURE=$capture
FRAMES_SIZE=640x480
FRAMES_SETTINGS=(--drops 200 --fineness 40 --brightness 255)
start_xvfb "$FRAMES_SIZE"
# The test's own locale, whatever the caller's: an English system, and UTF-8
# so that reg's answers keep the Japanese names.
export LC_ALL=C.UTF-8
# Wine mirrors the Start-menu entry into the Linux desktop's menus: here
# the test's own folders (lib.sh's XDG_CONFIG_HOME, and this).
export XDG_DATA_HOME=$T_WORK/data

UNINSTALL='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vemu'
DESKTOP='HKCU\Control Panel\Desktop'
SESSION='HKLM\System\CurrentControlSet\Control\Session Manager'

# value KEY NAME: prints the text of a registry value (a number as 0x...,
# other kinds as reg export writes them), or "absent". It is read from an
# export, which keeps every character: reg query prints in the console's
# code page, where Japanese names become "?".
value() {
  reg export "$1" "Z:${T_WORK//\//\\}\\value.reg" /y
  case $REG_ANSWER in
    done) ;;
    missing) echo absent && return 0 ;;
    *) fail "cannot read $1\\$2: $(reg_said)" ;;
  esac
  local key=${1/#HKCU\\/HKEY_CURRENT_USER\\}
  key=${key/#HKLM\\/HKEY_LOCAL_MACHINE\\}
  iconv -f UTF-16 -t UTF-8 "$T_WORK/value.reg" | tr -d '\r' |
    KEY="[${key,,}]" NAME="\"$2\"=" awk '
      # (From the environment: awk -v would read the backslashes as escapes.)
      BEGIN { key = ENVIRON["KEY"]; name = ENVIRON["NAME"] }
      /^\[/ { here = (tolower($0) == key); next }
      here && index($0, name) == 1 {
        v = substr($0, length(name) + 1)
        while (v ~ /\\$/ && (getline more) > 0) { sub(/^ +/, "", more); v = substr(v, 1, length(v) - 1) more }
        found = 1
        exit
      }
      END {
        if (!found) { print "absent"; exit }
        if (v ~ /^dword:/) { print "0x" substr(v, 7); exit }
        if (v !~ /^"/) { print v; exit }
        out = ""
        for (i = 2; i < length(v); i++) {
          c = substr(v, i, 1)
          if (c == "\\") { i++; c = substr(v, i, 1) }
          out = out c
        }
        print out
      }'
}

# expect_value KEY NAME TEXT
expect_value() {
  local got
  got=$(value "$1" "$2")
  [[ $got == "$3" ]] || fail "$1\\$2: expected '$3', found '$got'"
}

# The user's folders as this prefix names them, and their Linux places.
FOLDERS='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
programs="$(value "$FOLDERS" 'Local AppData')\Programs"
menu=$(value "$FOLDERS" Programs)
[[ $programs == C:\\* && $menu == C:\\* ]] || fail "no user folders in the prefix: $programs, $menu"
unix_of() {
  local p=${1#C:\\}
  echo "$WINEPREFIX/drive_c/${p//\\//}"
}

# A Japanese system for the rows that ask for one: a glibc locale made here,
# from which Wine takes its language.
japanese=yes
japanese_locale "$T_WORK/locale" || japanese=no

# files NAME: every file of the prefix's drive, the temporary folders too,
# and of the Linux desktop's menus, one line each.
files() {
  {
    (cd "$WINEPREFIX/drive_c" && find . | sort)
    (cd "$T_WORK" && find data/applications config/menus -type f 2>/dev/null | sort)
  } >"$T_WORK/$1.files"
}

# snapshot NAME: the files, every value of the current user's registry but
# Wine's own and the settings, and the deletions queued for the next restart,
# one line each.
snapshot() {
  files "$1"
  echo "queued for the restart: $(value "$SESSION" PendingFileRenameOperations)" >"$T_WORK/$1.values"
  local file="Z:${T_WORK//\//\\}\\$1.reg"
  reg export HKCU "$file" /y
  [[ $REG_ANSWER == done ]] || fail "cannot export the registry: $(reg_said)"
  iconv -f UTF-16 -t UTF-8 "$T_WORK/$1.reg" | tr -d '\r' |
    awk '/^\[/ { key = $0; next } NF { print key " " $0 }' |
    grep -v -F -e '[HKEY_CURRENT_USER\Software\Wine' -e '[HKEY_CURRENT_USER\Software\Kalodrin' \
      >>"$T_WORK/$1.values" || true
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
# The uninstaller's last step, after it has ended, removes the folders: the
# files are then as before.
is_gone() {
  files after
  [[ $(value "$UNINSTALL" DisplayName) == absent ]] && cmp -s "$T_WORK/before.files" "$T_WORK/after.files"
}

# the_dialog_opens LINK: the Start-menu entry (a Windows path) opens the
# settings dialog; its Cancel button, five controls on from the first, closes it.
the_dialog_opens() {
  # In the language it was made in: Wine keeps a shortcut's folder names in
  # that system's code page.
  env "${lang_env[@]}" wine start "$1" >/dev/null 2>&1 || fail "cannot open $1"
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

# An update over an installed Vemu: a vemu.scr of another build, with
# another version number.
update=$T_WORK/vemu-setup-update.exe
update_scr=$T_WORK/update/vemu.scr
update_version=$version.1
mkdir -p "$T_WORK/update"
{ cat "$SCR"; echo "another build"; } >"$update_scr"
here=$(cd "$(dirname "$0")/../.." && pwd)
makensis -V1 -INPUTCHARSET UTF8 -DVERSION="$update_version" -DSCR="$update_scr" \
  -DICON="$here/src/app/win32/vemu.ico" -DOUTFILE="$update" "$here/dist/windows/vemu.nsi" >&2 ||
  fail "cannot make the update's installer"

# the_update_waits_for_the_saver: the update run while the installed saver
# runs fails with a non-zero status and changes nothing, neither vemu.scr
# nor the version listed; once the saver has ended it installs.
the_update_waits_for_the_saver() {
  start_bg wine "$(unix_of "$installed")/vemu.scr" /s
  local pid=$BG_PID status=0
  wait_window Form1 20 >/dev/null || fail "the installed saver shows no Form1"
  env "${lang_env[@]}" wine "$update" /S || status=$?
  ((status != 0)) || fail "the update over the running saver ended with status 0"
  cmp -s "$(unix_of "$installed")/vemu.scr" "$SCR" || fail "the running saver's vemu.scr changed"
  expect_value "$UNINSTALL" DisplayVersion "$version"
  echo "the update over the running saver: status $status, nothing changed"
  xdotool key space
  wait_exit "$pid" 10 || fail "a key did not end the installed saver"
  env "${lang_env[@]}" wine "$update" /S || fail "the update ended with status $? once the saver had ended"
}

# An install and an uninstall a row: NAME | saver set before | installer
# options | language | folder under the programs folder | then | how it is
# uninstalled. "then" is what happens between: "update" (over the running
# saver, then after it), "delete" (vemu.scr deleted by hand). The uninstall
# is the Uninstall key's QuietUninstallString, run as Windows runs it
# ("listed"), or uninstall.exe /S as typed (which NSIS runs as a copy in the
# temporary folder).
rows=(
  "saver before, made current, short name differs, vemu.scr deleted by hand|C:\\windows\\system32\\scrnsave.scr||ja|Vemu スクリーン セーバー|delete|listed"
  "no saver before, made current|||en|Vemu||typed"
  "saver before, kept (unticked)|C:\\windows\\system32\\other.scr|/KEEPSAVER|en|Vemu||listed"
  "saver before, an update over the running saver|C:\\windows\\system32\\scrnsave.scr||en|Vemu|update|listed"
)
first=yes
for row in "${rows[@]}"; do
  IFS='|' read -r name before options language folder then uninstall <<<"$row"
  echo "== $name ($language)"
  installed="$programs\\$folder"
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

  # The folder as /D= gives it: unquoted, as the last word, which only a
  # command line handed over whole keeps so.
  # shellcheck disable=SC2086
  env "${lang_env[@]}" wine "$run_line" "\"$(winepath -w "$setup")\" /S $options /D=$installed" ||
    fail "the installer ended with status $?"
  wait_for "the installer did not finish" 60 is_installed
  want_scr=$SCR want_version=$version
  if [[ $then == update ]]; then
    the_update_waits_for_the_saver
    want_scr=$update_scr want_version=$update_version
  fi
  [[ -f $(unix_of "$installed")/uninstall.exe ]] || fail "no uninstall.exe in $installed"
  cmp -s "$(unix_of "$installed")/vemu.scr" "$want_scr" ||
    fail "the installed vemu.scr is not the one built"
  expect_value "$UNINSTALL" DisplayVersion "$want_version"
  expect_value "$UNINSTALL" Publisher Kalodrin
  expect_value "$UNINSTALL" DisplayIcon "$installed\\vemu.scr,0"
  expect_value "$UNINSTALL" UninstallString "\"$installed\\uninstall.exe\" _?=$installed"
  expect_value "$UNINSTALL" QuietUninstallString "\"$installed\\uninstall.exe\" /S _?=$installed"
  size=$(($(value "$UNINSTALL" EstimatedSize)))
  kb=$(du -sk --apparent-size "$(unix_of "$installed")" | cut -f1)
  ((size > 0 && size >= kb - 8 && size <= kb + 8)) ||
    fail "EstimatedSize $size KB, but the folder holds $kb KB"
  saver=$(value "$DESKTOP" SCRNSAVE.EXE)
  if [[ $options == */KEEPSAVER* ]]; then
    [[ $saver == "${before:-absent}" ]] || fail "the current screen saver became '$saver'"
  else
    # Whatever form the value takes (the short one here), it is the file.
    cmp -s "$(winepath -u "$saver")" "$want_scr" ||
      fail "the current screen saver is '$saver', not the installed vemu.scr"
  fi
  [[ -f $(unix_of "$menu")/$link_name ]] ||
    fail "no Start-menu entry '$link_name' in: $(ls "$(unix_of "$menu")")"
  wait_for "Wine made no menu entry for the Start-menu entry" 20 \
    bash -c "ls '$XDG_DATA_HOME'/applications/wine/Programs/*.desktop >/dev/null 2>&1"
  the_dialog_opens "$menu\\$link_name"
  # The user's settings, stored while Vemu is installed, outlive it.
  store Object Object 200
  store Object Per 40
  store Color Co 255
  if [[ $first == yes ]]; then
    the_saver_shows_frames "$saver"
    first=no
  fi
  if [[ $then == delete ]]; then
    rm "$(unix_of "$installed")/vemu.scr"
  fi

  if [[ $uninstall == listed ]]; then
    env "${lang_env[@]}" wine "$run_line" "$(value "$UNINSTALL" QuietUninstallString)" ||
      fail "the uninstaller ended with status $?"
  else
    env "${lang_env[@]}" wine "$installed\\uninstall.exe" /S || fail "the uninstaller ended with status $?"
  fi
  wait_for "the uninstaller did not finish, or left files (see $T_WORK/after.files)" 60 is_gone
  snapshot after
  diff "$T_WORK/before.files" "$T_WORK/after.files" >&2 ||
    fail "$name: files left or gone after the uninstall (above)"
  if [[ $uninstall == typed ]]; then
    # Wine, where anyone may, has queued NSIS's copy of the uninstaller
    # (already gone) for deletion at its next restart; Windows lets only an
    # administrator do that.
    sed -i 1d "$T_WORK/before.values" "$T_WORK/after.values"
  fi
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
echo "ok: installed, updated, listed, made current or not, shown, uninstalled to the settings alone"
