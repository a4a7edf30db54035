#!/usr/bin/env bash
# Makes the Wine prefix $WINEPREFIX when it does not exist yet, with the font
# links a Japanese Windows has, so that the dialog's captions get glyphs from
# the IPA Gothic font in the default GUI font.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Made in the locale the tests run in (tests/win32/lib.sh).
export LC_ALL=C.UTF-8
[[ -f $WINEPREFIX/system.reg ]] && exit 0
mkdir -p "$(dirname "$WINEPREFIX")"
# No X server is needed to prepare a prefix, nor wanted.
DISPLAY= wine wineboot -i >/dev/null 2>&1 || {
  echo "prepare_prefix: wineboot could not prepare $WINEPREFIX" >&2
  exit 1
}
link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
# Wine now and then fails to start a program; each link is tried three times.
for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'Microsoft Sans Serif'; do
  for _ in 1 2 3; do
    DISPLAY= wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f \
      >/dev/null 2>&1 && continue 2
    sleep 1
  done
  echo "prepare_prefix: cannot link the font for $face in $WINEPREFIX" >&2
  exit 1
done
wineserver -w
