#!/usr/bin/env bash
# Makes the Wine prefix $WINEPREFIX when it does not exist yet, as wineboot
# makes it: an English Windows, with nothing added to help the dialog's
# Japanese captions find their glyphs.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Made in the locale the tests run in (tests/win32/lib.sh).
export LC_ALL=C.UTF-8
[[ -f $WINEPREFIX/system.reg ]] && exit 0
mkdir -p "$(dirname "$WINEPREFIX")"
# No X server is needed to prepare a prefix, nor wanted; and an English one
# whatever the caller's locale.
DISPLAY= LC_ALL=C.UTF-8 wine wineboot -i >/dev/null 2>&1 || {
  echo "prepare_prefix: wineboot could not prepare $WINEPREFIX" >&2
  exit 1
}
wineserver -w
