#!/usr/bin/env bash
# Installs into a temporary prefix and checks that everything a Linux desktop
# needs is where its tools look, and that the installed program runs.
#   install.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
build=$1
prefix=$T_WORK/prefix

cmake --install "$build" --prefix "$prefix" >"$T_WORK/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$T_WORK/install.log")"

for f in bin/vemu share/man/man1/vemu.1 share/applications/vemu.desktop \
  share/xscreensaver/config/vemu.xml; do
  [[ -f $prefix/$f ]] || fail "not installed: $f"
done
[[ -x $prefix/bin/vemu ]] || fail "bin/vemu is not executable"

# The installed program answers a preview request at once, as XScreenSaver's
# and the desktop's tools expect of a saver.
start_xvfb
status=0
timeout 10 "$prefix/bin/vemu" /p || status=$?
[[ $status -eq 0 ]] || fail "installed vemu /p exited with $status"

# The manual page renders without complaints from the formatter and covers
# what a user looks for.
if command -v man >/dev/null; then
  MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/vemu.1" >"$T_WORK/man.txt" \
    2>"$T_WORK/man.err" || fail "man failed: $(cat "$T_WORK/man.err")"
  [[ ! -s $T_WORK/man.err ]] || fail "man page warnings: $(cat "$T_WORK/man.err")"
  for heading in NAME SYNOPSIS OPTIONS HOSTS FILES ENVIRONMENT "EXIT STATUS"; do
    grep -q "^$heading" "$T_WORK/man.txt" || fail "man page lacks $heading"
  done
  for word in XSCREENSAVER_WINDOW --window-id xsecurelock Kalodrin.ini; do
    grep -qF -- "$word" "$T_WORK/man.txt" || fail "man page does not mention $word"
  done
fi

# The menu entry opens the settings dialog of the program on the PATH.
desktop=$prefix/share/applications/vemu.desktop
grep -qx 'Exec=vemu /c' "$desktop" || fail "desktop entry does not run 'vemu /c'"
grep -qx 'Type=Application' "$desktop" || fail "desktop entry is not an application"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop entry does not validate"
fi

# XScreenSaver's settings program finds the hack by the description's name,
# which must be the program's name.
xml=$prefix/share/xscreensaver/config/vemu.xml
if command -v xmllint >/dev/null; then
  xmllint --noout "$xml" || fail "hack description is not well-formed XML"
  name=$(xmllint --xpath 'string(/screensaver/@name)' "$xml")
  [[ $name == vemu ]] || fail "hack description names '$name', not vemu"
  [[ -n $(xmllint --xpath 'string(/screensaver/_description)' "$xml") ]] ||
    fail "hack description has no description"
fi
echo "install: ok"
