#!/bin/sh
# Runs a test program as the user nobody, whom file permissions bind as they
# do not bind root, from a copy in a folder of its own (the build tree may
# lie where only its owner may enter: a clone in /root, say), with a home in
# that folder. Run by another user than root, the program runs as it is.
#   as_nobody.sh PROGRAM ARG...
set -eu
program=$1
shift
if [ "$(id -u)" != 0 ]; then
  exec "$program" "$@"
fi
dir=$(mktemp -d /tmp/vemu-as-nobody.XXXXXX)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
cp "$program" "$dir/"
mkdir "$dir/home"
chown nobody:nogroup "$dir/home"
status=0
setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$dir/home" \
  "$dir/$(basename "$program")" "$@" || status=$?
exit "$status"
