#!/usr/bin/env bash
# The Debian package: builds it with scripts/package.sh, checks what it
# holds, runs lintian (no errors, no warnings), and installs it with its
# dependencies into a throwaway Debian root made with debootstrap, where the
# installed program must run (scripts/lib/debian-root.sh makes the root).
# Where no such root can be made (not root, or no Debian archive within
# reach) the package is unpacked with dpkg-deb -x and the unpacked program
# runs instead; the summary line says which was done.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/stage.sh
source scripts/lib/debian-root.sh

work=$(mktemp -d /tmp/vemu-package.XXXXXX)
trap 'debian_root_remove "$work/root"; rm -rf "$work"' EXIT

scripts/package.sh >"$work/package.log" 2>&1 || {
  cat "$work/package.log" >&2
  fail "scripts/package.sh did not succeed"
}
deb=$(tail -n1 "$work/package.log")
[[ -f $deb ]] || fail "scripts/package.sh named no package: $deb"
source "${VEMU_PACKAGE_BUILD_DIR:-build-deb}/dist/linux/release.env"
[[ $(basename "$deb") == "vemu_${VEMU_VERSION}-1_amd64.deb" ]] || fail "the package is named $(basename "$deb")"

# What it holds.
dpkg-deb -c "$deb" | awk '{print $1, $NF}' >"$work/contents"
for f in ./usr/bin/vemu ./usr/share/man/man1/vemu.1.gz ./usr/share/doc/vemu/copyright \
  ./usr/share/doc/vemu/changelog.Debian.gz ./usr/share/xscreensaver/config/vemu.xml \
  ./usr/share/applications/screensavers/vemu.desktop ./usr/share/applications/vemu.desktop \
  ./usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/vemu.png \
  ./usr/share/vemu/vemu-when-idle.desktop ./usr/lib/systemd/user/vemu-when-idle.service; do
  grep -q " $f\$" "$work/contents" || fail "the package lacks $f"
done
# The idle watcher is shipped, not turned on: nothing in a folder desktops
# or systemd start programs from.
! grep -qE ' \./(etc/xdg/autostart/|etc/systemd/|usr/lib/systemd/user/[^ ]*\.wants/)' "$work/contents" ||
  fail "the package turns the idle watcher on: $(grep -E 'autostart|\.wants' "$work/contents")"
grep -q '^-rwxr-xr-x ./usr/bin/vemu$' "$work/contents" || fail "usr/bin/vemu is not mode 755"
# Screen-saver hosts run it from XScreenSaver's folder of savers.
dpkg-deb -c "$deb" | grep -qE '^l[rwx-]+ .* \./usr/libexec/xscreensaver/vemu -> \.\./\.\./bin/vemu$' ||
  fail "the package has no link usr/libexec/xscreensaver/vemu to ../../bin/vemu"
dpkg-deb -f "$deb" Version | grep -qx "$VEMU_VERSION-1" || fail "the package's version is not $VEMU_VERSION-1"
depends=$(dpkg-deb -f "$deb" Depends)
for d in 'libqt6widgets6' 'libxcb1' 'fonts-ipafont-gothic | fonts-noto-cjk'; do
  [[ $depends == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
if readelf -S "$work/unpacked/usr/bin/vemu" | grep -qE '\.(symtab|debug_info)'; then
  fail "usr/bin/vemu is not stripped"
fi
entry=$work/unpacked/usr/share/applications/screensavers/vemu.desktop
if ! grep -qx 'Exec=/usr/libexec/xscreensaver/vemu --root' "$entry" ||
  ! grep -qx 'TryExec=/usr/libexec/xscreensaver/vemu' "$entry"; then
  fail "the screensavers entry does not run /usr/libexec/xscreensaver/vemu: $(grep Exec "$entry")"
fi
head -n1 "$work/unpacked/usr/share/doc/vemu/copyright" | grep -q '^Format: .*copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
zcat "$work/unpacked/usr/share/doc/vemu/changelog.Debian.gz" | head -n1 |
  grep -qF "vemu ($VEMU_VERSION-1)" || fail "the changelog does not start with this version"
zcat "$work/unpacked/usr/share/man/man1/vemu.1.gz" | grep -q "^\.TH VEMU 1 $VEMU_RELEASE_DATE \"Vemu $VEMU_VERSION\"" ||
  fail "the manual page does not carry version $VEMU_VERSION"

# Debian's own judgement of it.
lintian --pedantic --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log" >&2
  fail "lintian found errors or warnings"
}
grep -E '^[EW]:' "$work/lintian.log" && fail "lintian found errors or warnings"

# check_installed VERSION_LINE NO_DISPLAY_LINE: what the installed program
# printed for --version, and its status and line without a display.
check_installed() {
  local version=$1 nodisplay=$2
  [[ $version == "vemu $VEMU_VERSION" ]] || fail "the installed vemu --version printed '$version'"
  [[ $nodisplay == "1 vemu: cannot open display: DISPLAY is not set" ]] ||
    fail "the installed vemu without a display: '$nodisplay'"
}

root_status=0
debian_root_make "$work/root" || root_status=$?
((root_status <= 1)) || fail "no fresh Debian root: $DEBIAN_ROOT_WHY"
if ((root_status == 0)); then
  cp "$deb" "$work/root/tmp/"
  if ! debian_root_run "$work/root" sh -c "
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/$(basename "$deb") \
          >/tmp/apt.log 2>&1 || { tail -n 20 /tmp/apt.log; exit 1; }
        dpkg-query -W -f='\${Status}\n' vemu fonts-ipafont-gothic
        vemu --version
        vemu >/tmp/err 2>&1; echo \"\$? \$(cat /tmp/err)\"
        /usr/libexec/xscreensaver/vemu --version
      " >"$work/chroot.log" 2>&1; then
    cat "$work/chroot.log" >&2
    fail "the package did not install into a fresh Debian root"
  fi
  [[ $(grep -c '^install ok installed$' "$work/chroot.log") -eq 2 ]] ||
    fail "vemu and its font are not both installed: $(cat "$work/chroot.log")"
  check_installed "$(sed -n 3p "$work/chroot.log")" "$(sed -n 4p "$work/chroot.log")"
  [[ $(sed -n 5p "$work/chroot.log") == "vemu $VEMU_VERSION" ]] ||
    fail "the installed /usr/libexec/xscreensaver/vemu does not run: $(sed -n 5p "$work/chroot.log")"
  summary "ok, $(basename "$deb") lintian-clean, installed with its dependencies into a fresh Debian root"
else
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$work/unpacked/usr/bin/vemu" 2>"$work/err" || status=$?
  check_installed "$("$work/unpacked/usr/bin/vemu" --version)" "$status $(cat "$work/err")"
  [[ $("$work/unpacked/usr/libexec/xscreensaver/vemu" --version) == "vemu $VEMU_VERSION" ]] ||
    fail "the unpacked usr/libexec/xscreensaver/vemu does not run"
  summary "ok, $(basename "$deb") lintian-clean; no fresh Debian root here ($DEBIAN_ROOT_WHY), so the unpacked program was run"
fi
