#!/usr/bin/env bash
# The icon files kept in dist/linux/icons are what tools/icon/make_icon.py
# draws today, byte for byte, at every size, and each is a square PNG of its
# size: a change to the drawing that was not written out shows here.
#   icons.sh MAKE_ICON ICON_DIR SIZE...
source "$(dirname "$0")/lib.sh"
make_icon=$1
icons=$2
shift 2
mkdir "$T_WORK/drawn"
python3 "$make_icon" --png "$T_WORK/drawn" || fail "make_icon.py --png failed"
for size in "$@"; do
  cmp "$T_WORK/drawn/vemu-$size.png" "$icons/vemu-$size.png" ||
    fail "dist/linux/icons/vemu-$size.png is not what make_icon.py draws"
  [[ $(identify -format '%m %wx%h' "$icons/vemu-$size.png") == "PNG ${size}x${size}" ]] ||
    fail "vemu-$size.png is not a ${size}x${size} PNG"
done
# No icon file that the build does not install.
[[ $(ls "$icons" | wc -l) -eq $# ]] || fail "dist/linux/icons holds other files: $(ls "$icons")"
echo "ok"
