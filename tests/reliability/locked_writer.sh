#!/usr/bin/env bash
# Another program adds keys to the settings file, each by a new file renamed
# over it under the lock beside it, while Set commits again and again. Set
# holds the same lock from its read to its rename, so no added key is lost,
# and no lock or new file is left behind.
set -euo pipefail
RACE=$1
work=$(mktemp -d /tmp/vemu-locked.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work
mkdir -p "$work/Kalodrin"
printf '[Object]\nObject=120\nPer=5\n[Color]\nCo=200\n' >"$work/Kalodrin/Kalodrin.ini"

"$RACE" add 400 &
adder=$!
"$RACE" write 400 150/20/64 &
writer=$!
status=0
wait "$adder" || { echo "FAIL: the other program failed" >&2; status=1; }
wait "$writer" || { echo "FAIL: Set failed" >&2; status=1; }
"$RACE" added 400 || { echo "FAIL: Set lost keys the other program added" >&2; status=1; }
left=$(ls "$work/Kalodrin" | grep -v -x -e Kalodrin.ini || true)
[[ -z $left ]] || { echo "FAIL: left behind: $left" >&2; status=1; }
exit "$status"
