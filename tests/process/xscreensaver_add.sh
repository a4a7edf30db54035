#!/usr/bin/env bash
# vemu --add-to-xscreensaver as a user meets it, with XScreenSaver's daemon
# already running as that user (nobody):
# 1. no ~/.xscreensaver: the file made holds the machine's default list of
#    savers with Vemu last; the daemon picks it up by itself and runs Vemu as
#    the last saver of its list; --remove-from-xscreensaver leaves that
#    default list as it was, byte for byte;
# 2. a ~/.xscreensaver the settings program wrote: the same, and removing
#    gives back the very bytes the file had;
# 3. a list whose key is spelled "Programs:", as XScreenSaver also reads it:
#    Vemu joins that list (no second one is written) and the daemon runs it;
# 4. savers after Vemu's entry, one turned off, and "selected:" naming one
#    of them: once Vemu is taken out, the daemon still runs that saver;
# 5. ~/.xscreensaver a link to nothing: refused in one line, the link kept.
# The entry names "vemu" alone, as installed savers are named: nobody's PATH
# finds this build's copy first.
#   xscreensaver_add.sh VEMU SETTINGS_WRITTEN_FIXTURE
source "$(dirname "$0")/lib.sh"
VEMU=$1
WRITTEN=$2
source "$(dirname "$0")/xss_lib.sh"
DEFAULTS=/etc/X11/app-defaults/XScreenSaver
[[ -r $DEFAULTS ]] || fail "XScreenSaver's defaults are not at $DEFAULTS"

start_xvfb 800x600
nobody_home_without_file
dotfile=$XSS_HOME/.xscreensaver
start_daemon

# block FILE KEY: the raw lines of a programs list, its key taken off.
block() {
  awk -v key="^$2:" '$0 ~ key {on = 1} on {print} on && !/\\$/ {exit}' "$1" | sed "1s/^$2://"
}

# 1. No file.
out=$(as_nobody vemu --add-to-xscreensaver) || fail "--add-to-xscreensaver failed: $out"
[[ $out == "vemu: created $dotfile with XScreenSaver's default savers and Vemu" ]] ||
  fail "--add-to-xscreensaver said: $out"
[[ $(stat -c %U "$dotfile") == nobody ]] || fail "the new file is not nobody's"
diff <(xss_entries "$DEFAULTS" '\*programs'; echo "vemu --root") <(xss_entries "$dotfile") >&2 ||
  fail "the new list is not XScreenSaver's defaults and Vemu"
echo "$(xss_entries "$dotfile" | wc -l) savers in the new list"
run_vemu_from_list "$dotfile"
out=$(as_nobody vemu --remove-from-xscreensaver) || fail "--remove-from-xscreensaver failed: $out"
[[ $out == "vemu: took Vemu out of the savers of $dotfile" ]] || fail "--remove-from-xscreensaver said: $out"
cmp <(block "$DEFAULTS" '\*programs') <(block "$dotfile" programs) ||
  fail "the list left is not XScreenSaver's default list byte for byte"

# 2. A file the settings program wrote, with "selected:" naming a saver.
install -o nobody -g nogroup -m 644 "$WRITTEN" "$dotfile"
touch -d '1 hour ago' "$dotfile"
cp "$dotfile" "$T_WORK/before"
out=$(as_nobody vemu --add-to-xscreensaver) || fail "--add-to-xscreensaver failed: $out"
[[ $out == "vemu: added Vemu to the savers of $dotfile" ]] || fail "--add-to-xscreensaver said: $out"
out=$(as_nobody vemu --add-to-xscreensaver) || fail "a second --add-to-xscreensaver failed: $out"
[[ $out == "vemu: Vemu is already in the savers of $dotfile; nothing changed" ]] ||
  fail "a second --add-to-xscreensaver said: $out"
run_vemu_from_list "$dotfile"
out=$(as_nobody vemu --remove-from-xscreensaver) || fail "--remove-from-xscreensaver failed: $out"
cmp "$T_WORK/before" "$dotfile" || fail "after removing, the file is not as it was"
[[ $(stat -c '%U %a' "$dotfile") == "nobody 644" ]] || fail "the file's owner or mode changed"

# put_dotfile: ~/.xscreensaver from standard input, nobody's, an hour old.
put_dotfile() {
  cat >"$dotfile"
  chown nobody:nogroup "$dotfile"
  touch -d '1 hour ago' "$dotfile"
}

# 3. "Programs:".
sed 's/^programs:/Programs:/' "$WRITTEN" | put_dotfile
out=$(as_nobody vemu --add-to-xscreensaver) || fail "--add-to-xscreensaver failed: $out"
[[ $(grep -ci '^ *programs *:' "$dotfile") -eq 1 ]] || fail "a second list: $(cat "$dotfile")"
run_vemu_from_list "$dotfile"

# 4. The daemon, activated, runs the saver "selected:" names, the entries
# turned off counted.
{
  xss_one_saver 3
  cat <<'EOT'
programs:								      \
				maze --root				    \n\
-				attraction --root			    \n\
				vemu --root				    \n\
				zoom --root				    \n\
				xmatrix --root				    \n
EOT
} | put_dotfile
out=$(as_nobody vemu --remove-from-xscreensaver) || fail "--remove-from-xscreensaver failed: $out"
[[ $out == "vemu: took Vemu out of the savers of $dotfile" ]] || fail "--remove-from-xscreensaver said: $out"
as_nobody xscreensaver-command -deactivate >/dev/null 2>&1 || true
from=$(($(wc -l <"$T_WORK/daemon.log") + 1))
as_nobody xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate failed"
hack=
for _ in $(seq 200); do
  hack=$(tail -n "+$from" "$T_WORK/daemon.log" | grep -o 'forked "[^"]*" in pid [0-9]* on window' |
    grep -v gl-visual | head -n1 || true)
  [[ -n $hack ]] && break
  sleep 0.05
done
[[ $hack == 'forked "zoom --root"'* ]] || fail "the daemon ran ${hack:-nothing}, not zoom: $(tail -5 "$T_WORK/daemon.log")"
as_nobody xscreensaver-command -deactivate >/dev/null || fail "xscreensaver-command -deactivate failed"

# 5. A link to nothing.
rm "$dotfile"
ln -s "$XSS_HOME/not-mounted/xscreensaver" "$dotfile"
status=0
out=$(as_nobody vemu --add-to-xscreensaver 2>&1) || status=$?
[[ $status -eq 1 && $out == "vemu: $dotfile is left as it is: it is a link to nothing" ]] ||
  fail "--add-to-xscreensaver over a link to nothing: status $status, said: $out"
[[ -L $dotfile && $(readlink "$dotfile") == "$XSS_HOME/not-mounted/xscreensaver" ]] ||
  fail "the link was replaced"
[[ ! -e $XSS_HOME/not-mounted ]] || fail "the link's folder was made"
echo "ok"
