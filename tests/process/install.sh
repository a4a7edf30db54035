#!/usr/bin/env bash
# Installs into a temporary prefix, stripped as the README says, and checks
# that everything a Linux desktop needs is where its tools look, and that the
# installed program runs.
#   install.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
build=$1
prefix=$T_WORK/prefix

# cmake --install writes the list of what it installed into the build tree;
# the user's own list, from their own install, is what uninstalling reads,
# so the test puts it back as it was.
manifest=$build/install_manifest.txt
if [[ -e $manifest ]]; then
  cp -p "$manifest" "$T_WORK/manifest.user"
fi
put_manifest_back() {
  if [[ -e $T_WORK/manifest.user ]]; then
    cp -p "$T_WORK/manifest.user" "$manifest"
  else
    rm -f "$manifest"
  fi
}
status=0
cmake --install "$build" --prefix "$prefix" --strip >"$T_WORK/install.log" 2>&1 || status=$?
cp "$manifest" "$T_WORK/manifest.test" 2>/dev/null || true
put_manifest_back
[[ $status -eq 0 ]] || fail "cmake --install failed: $(cat "$T_WORK/install.log")"

for f in bin/vemu share/man/man1/vemu.1 share/applications/vemu.desktop \
  share/applications/screensavers/vemu.desktop share/xscreensaver/config/vemu.xml; do
  [[ -f $prefix/$f ]] || fail "not installed: $f"
  grep -qx "$prefix/$f" "$T_WORK/manifest.test" || fail "the install list lacks $f"
done
[[ -x $prefix/bin/vemu ]] || fail "bin/vemu is not executable"
# Screen-saver hosts find it in XScreenSaver's folder of savers, through a
# link that holds whatever the prefix.
saver=$prefix/libexec/xscreensaver/vemu
[[ -L $saver && $(readlink -f "$saver") == "$(readlink -f "$prefix/bin/vemu")" ]] ||
  fail "libexec/xscreensaver/vemu is no link to bin/vemu: $(ls -l "$saver" 2>&1)"
grep -qx "$saver" "$T_WORK/manifest.test" || fail "the install list lacks libexec/xscreensaver/vemu"
# Stripped: no symbol table and no debugging sections.
if readelf -S "$prefix/bin/vemu" | grep -qE '\.(symtab|debug_info)'; then
  fail "bin/vemu is not stripped"
fi
# Uninstalling as the README says removes every file that was installed.
xargs rm -f <"$T_WORK/manifest.test"
left=$(find "$prefix" -type f -o -type l)
[[ -z $left ]] || fail "files left after uninstalling: $left"
cmake --install "$build" --prefix "$prefix" --strip >"$T_WORK/install.log" 2>&1 ||
  fail "the second cmake --install failed: $(cat "$T_WORK/install.log")"
put_manifest_back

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
  for word in XSCREENSAVER_WINDOW --window-id xsecurelock Kalodrin.ini --drops --fineness \
    --brightness --help --version SIGTERM --add-to-xscreensaver --remove-from-xscreensaver; do
    grep -qF -- "$word" "$T_WORK/man.txt" || fail "man page does not mention $word"
  done
  # Each setting --help lists has its paragraph, with the limits and the
  # default --help gives.
  while read -r option limits; do
    grep -A1 -x "       $option n" "$T_WORK/man.txt" | grep -qF "$limits" ||
      fail "the manual page does not give $option with '$limits'"
  done < <("$prefix/bin/vemu" --help |
    sed -n 's/^  \(--[a-z-]*\) N .*, \([0-9]* to [0-9]*\), default \([0-9]*\)$/\1 \2 (default \3)/p')
fi

# The manual page parses cleanly for mandoc too, and names the version the
# program prints.
if command -v mandoc >/dev/null; then
  mandoc -Tlint "$prefix/share/man/man1/vemu.1" >"$T_WORK/lint.txt" 2>&1 ||
    fail "mandoc -Tlint: $(cat "$T_WORK/lint.txt")"
  grep -E 'ERROR|WARNING' "$T_WORK/lint.txt" && fail "mandoc -Tlint complains"
fi
version=$("$prefix/bin/vemu" --version)
grep -q "^\.TH VEMU 1 [0-9-]* \"${version^}\"" "$prefix/share/man/man1/vemu.1" ||
  fail "the manual page does not carry '${version^}': $(grep '^\.TH' "$prefix/share/man/man1/vemu.1")"

# The menu entry opens the settings dialog of the program on the PATH.
desktop=$prefix/share/applications/vemu.desktop
grep -qx 'Exec=vemu /c' "$desktop" || fail "desktop entry does not run 'vemu /c'"
grep -qx 'Type=Application' "$desktop" || fail "desktop entry is not an application"
saver_entry=$prefix/share/applications/screensavers/vemu.desktop
# Hosts such as MATE's screen saver run only what lies in their folders of
# savers: the entry names the program there, by the path the build was
# configured to install to.
saver_path=$(sed -n 's/^TryExec=//p' "$saver_entry")
[[ $saver_path == /*/libexec/xscreensaver/vemu ]] ||
  fail "the screen-saver entry tries '$saver_path', not XScreenSaver's folder of savers"
grep -qx "Exec=$saver_path --root" "$saver_entry" ||
  fail "the screen-saver entry does not run '$saver_path --root'"
# Both entries speak Japanese too and show Vemu's icon, which the icon theme
# every desktop falls back on has at every size.
for size in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/vemu.png
  [[ $(identify -format '%m %wx%h' "$icon" 2>/dev/null) == "PNG ${size}x${size}" ]] ||
    fail "no ${size}x${size} PNG at share/icons/hicolor/${size}x${size}/apps/vemu.png"
done
for entry in "$desktop" "$saver_entry"; do
  for key in 'Name\[ja\]' 'Comment\[ja\]' 'Icon'; do
    grep -q "^$key=." "$entry" || fail "$(basename "$(dirname "$entry")")/vemu.desktop lacks $key"
  done
  grep -qx 'Icon=vemu' "$entry" || fail "$entry does not show the icon vemu"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop entry does not validate"
  desktop-file-validate "$saver_entry" || fail "the screen-saver entry does not validate"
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
  # The host switch every hack's description carries, and one slider per
  # option with the option's own limits and default (as --help states them).
  [[ $(xmllint --xpath 'string(/screensaver/command/@arg)' "$xml") == --root ]] ||
    fail "hack description lacks <command arg=\"--root\"/>"
  # The settings as --help lists them; the description has a slider for
  # each of them and for no other.
  help=$("$prefix/bin/vemu" --help)
  mapfile -t options < <(sed -n 's/^  --\([a-z-]*\) N .*, default [0-9]*$/\1/p' <<<"$help")
  ((${#options[@]} >= 3)) || fail "--help lists ${#options[@]} settings"
  sliders=$(xmllint --xpath 'count(//number)' "$xml")
  [[ $sliders == "${#options[@]}" ]] ||
    fail "the description has $sliders sliders for ${#options[@]} settings (${options[*]})"
  for option in "${options[@]}"; do
    slider=$(xmllint --xpath "concat(//number[@arg='--$option %']/@type, ' ', \
      //number[@arg='--$option %']/@low, ' to ', //number[@arg='--$option %']/@high, \
      ', default ', //number[@arg='--$option %']/@default)" "$xml")
    [[ ${slider%% *} == slider ]] || fail "no slider for --$option: '$slider'"
    grep -q -- "--$option N .*${slider#slider }\$" <<<"$help" ||
      fail "the --$option slider ($slider) does not match --help"
  done
fi
echo "install: ok"
