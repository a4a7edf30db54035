#!/usr/bin/env bash
# Builds the Debian package vemu_<version>_amd64.deb from a build tree of its
# own (Debian's compiler flags, installed under /usr, stripped) and prints the
# package's path as its last line. Needs dpkg-dev (dpkg-shlibdeps), which
# scripts/setup.sh installs.
#   scripts/package.sh            the package in build-deb/
#   VEMU_PACKAGE_BUILD_DIR=DIR    another build folder
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VEMU_PACKAGE_BUILD_DIR:-build-deb}
# The package's own revision on top of the project's version: the packaging
# is this tree's, and a rebuild with changed packaging alone raises it.
revision=1

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS)
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
source scripts/lib/build-tree.sh
if ! configured "$build"; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DVEMU_BUILD_TESTS=OFF -DVEMU_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$CXXFLAGS $CPPFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" >"$build.log" 2>&1 ||
    { cat "$build.log" >&2; exit 1; }
  rm -f "$build.log"
fi
cmake --build "$build" --target vemu >/dev/null

# shellcheck source=/dev/null
source "$build/dist/linux/release.env"
version=$VEMU_VERSION-$revision
deb=$build/vemu_${version}_amd64.deb

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root
DESTDIR=$root cmake --install "$build" --strip >/dev/null

# Debian's rules for what a package holds beside the program: compressed
# manual pages and changelog, the licence as machine-readable copyright.
# What strip leaves that no one reads: the compilers' notes.
strip --remove-section=.comment --remove-section=.note "$root/usr/bin/vemu"
gzip -9n "$root/usr/share/man/man1/vemu.1"
doc=$root/usr/share/doc/vemu
install -d "$doc"
install -m 644 dist/linux/copyright "$doc/copyright"
cat >"$stage/changelog" <<EOT
vemu ($version) unstable; urgency=medium

  * Vemu $VEMU_VERSION: the saver with its settings dialog, options for
    XScreenSaver's sliders, and its manual page.

 -- Vemu developers <vemu@example.org>  $(LC_ALL=C date -u -R -d "$VEMU_RELEASE_DATE 12:00")
EOT
gzip -9n -c "$stage/changelog" >"$doc/changelog.Debian.gz"
install -d "$root/usr/share/lintian/overrides"
install -m 644 dist/linux/lintian-overrides "$root/usr/share/lintian/overrides/vemu"
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/bin/vemu"

# The shared libraries the program links give the dependencies; the dialog's
# captions are Japanese and need a font that has them.
mkdir -p "$stage/debian"
printf 'Source: vemu\n\nPackage: vemu\nArchitecture: amd64\n' >"$stage/debian/control"
shlibs=$(cd "$stage" && dpkg-shlibdeps -O -e"root/usr/bin/vemu" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[[ -n $shlibs ]] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

install -d "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<EOT
Package: vemu
Version: $version
Architecture: amd64
Maintainer: Vemu developers <vemu@example.org>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $shlibs, fonts-ipafont-gothic | fonts-noto-cjk
Recommends: qt6-wayland
Suggests: xscreensaver, swayidle
Section: x11
Priority: optional
Description: screen saver of drops falling on a level ground
 Vemu covers the screen with black and animates a scene in perspective:
 drops fall towards a level ground as short streaks, longer and brighter
 the nearer they are, and where a drop lands a ripple spreads for seven
 frames, in blues and greens that darken with depth.
 .
 On Wayland it draws on every output itself (swayidle starts it; with
 --background it is a lock screen's or a desktop's live background).
 It runs full screen on its own or in XScreenSaver's window, whose settings
 program sets its drop count, ripple fineness and brightness; its own
 settings dialog ("vemu /c", in the menu) stores them for every run.
EOT

dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
