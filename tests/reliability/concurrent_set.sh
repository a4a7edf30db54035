#!/usr/bin/env bash
# Two dialogs press Set at the same moment, many times over: two processes
# commit their three values concurrently while a third reads the file. The
# file must always be valid and hold one of the two sets whole, and the
# user's own group must survive.
set -euo pipefail
RACE=$1
work=$(mktemp -d /tmp/vemu-race.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work
source "$(dirname "$0")/../../scripts/lib/settings.sh"
write_settings "$work/Kalodrin/Kalodrin.ini" --drops 120 --fineness 5 --brightness 200 '[Mine]' keep=1

"$RACE" check 120/5/200 150/20/64 &
checker=$!
"$RACE" write 300 120/5/200 &
a=$!
"$RACE" write 300 150/20/64 &
b=$!
status=0
wait "$a" || { echo "FAIL: the first writer failed" >&2; status=1; }
wait "$b" || { echo "FAIL: the second writer failed" >&2; status=1; }
touch "$work/Kalodrin/stop"
wait "$checker" || { echo "FAIL: the reader saw a broken file" >&2; status=1; }
left=$(ls "$work/Kalodrin" | grep -v -x -e Kalodrin.ini -e stop || true)
[[ -z $left ]] || { echo "FAIL: left behind: $left" >&2; status=1; }
exit "$status"
