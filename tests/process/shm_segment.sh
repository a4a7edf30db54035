#!/usr/bin/env bash
# The saver's shared memory never outlives it: the segment for the image is
# marked for removal as soon as it is attached on this side, so a saver
# killed while the X server has yet to attach it (the round trip right after)
# leaves nothing behind. The saver is stopped at that moment under gdb and
# killed there.
#   shm_segment.sh VEMU
source "$(dirname "$0")/lib.sh"
VEMU=$1
command -v gdb >/dev/null || fail "gdb is missing"
start_xvfb 640x480

# Stopped in the image's allocation, at its request to the server to attach
# the segment (Qt's own probe of MIT-SHM comes earlier and is not meant).
gdb -q -batch -nx \
  -ex 'set breakpoint pending on' \
  -ex 'break vemu::ShmImage::allocate' -ex run \
  -ex 'break xcb_shm_attach_checked' -ex continue \
  -ex 'info proc' -ex 'info symbol $pc' -ex kill \
  --args "$VEMU" >"$T_WORK/gdb.log" 2>&1 </dev/null || true
pid=$(awk '/^process [0-9]+/ {print $2; exit}' "$T_WORK/gdb.log")
[[ -n $pid ]] || fail "gdb did not run the saver: $(tail -n5 "$T_WORK/gdb.log")"
grep -q '^xcb_shm_attach_checked' "$T_WORK/gdb.log" ||
  fail "the saver did not stop at the attach: $(tail -n5 "$T_WORK/gdb.log")"

left=$(ipcs -m -p | awk -v p="$pid" '$3 == p {print $1}')
for id in $left; do ipcrm -m "$id" 2>/dev/null || true; done
[[ -z $left ]] || fail "the killed saver left shared memory segment(s) $left behind"
echo "ok"
