#!/usr/bin/env bash
# The README's first command on a freshly installed Debian 12, as a newcomer
# meets it: a minimal root made with debootstrap from the Debian archive this
# machine's apt sources name (scripts/lib/debian-root.sh), with no locale,
# sudo or git, and the commit checked out here cloned into it. There, run by
# an ordinary user from a clone in the user's home, scripts/run.sh must print
# the line that installs the packages it needs and stop, building nothing;
# run by root from a clone in /root, it must install them, build, run the
# saver in a virtual X server of its own and leave a screenshot that shows
# drops. (The user goes first: once root has installed the packages, there
# would be nothing left to ask for.) Skipped, saying why, only where this
# machine cannot make such a root: not root, or no archive within reach.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/stage.sh
source scripts/lib/debian-root.sh

# The project is fetched with git, as the README has it.
command -v git >/dev/null || fail "git is not installed (scripts/test-packages.txt)"
head=$(git rev-parse HEAD 2>/dev/null) || {
  summary "skipped: this checkout is not a git repository, and only one can be cloned"
  exit 0
}

work=$(mktemp -d /tmp/vemu-fresh.XXXXXX)
root=$work/root
trap 'debian_root_remove "$root"; rm -rf "$work"' EXIT

status=0
debian_root_make "$root" || status=$?
case $status in
  0) ;;
  1)
    summary "skipped: $DEBIAN_ROOT_WHY"
    exit 0
    ;;
  *) fail "no fresh Debian root: $DEBIAN_ROOT_WHY" ;;
esac
made=$((SECONDS - STAGE_STARTED))

# clone DIR UID:GID: the project as its user fetches it, the commit checked out
# here (its uncommitted changes are not part of it).
clone() {
  git clone -q "$PWD" "$1" || fail "cannot clone this checkout into the root"
  [[ $(git -C "$1" rev-parse HEAD) == "$head" ]] || fail "the clone is not at $head"
  chown -R "$2" "$1"
}

# An ordinary user, with the clone in its home.
user=newcomer
debian_root_run "$root" useradd --create-home --shell /bin/bash "$user" >"$work/useradd.log" 2>&1 ||
  fail "cannot add a user to the root: $(cat "$work/useradd.log")"
clone "$root/home/$user/vemu" "$(awk -F: -v u="$user" '$1 == u { print $3 ":" $4 }' "$root/etc/passwd")"
t0=$SECONDS
status=0
debian_root_run "$root" --user "$user" bash -c 'cd vemu && scripts/run.sh' >"$work/user.log" 2>&1 ||
  status=$?
user_time=$((SECONDS - t0))
((status != 0)) || fail "scripts/run.sh as a user without the packages ended with status 0: $(cat "$work/user.log")"
[[ ! -e $root/home/$user/vemu/build ]] || fail "scripts/run.sh as a user without the packages made build/"
# What it printed: the packages, on a line for root to run (su's, as the
# root has no sudo), and nothing else.
say=$(sed -n 1p "$work/user.log")
line=$(sed -n 2p "$work/user.log")
[[ $say == "Vemu needs these Debian packages. Install them as root, then run this again:" ]] ||
  fail "scripts/run.sh as a user said: $(cat "$work/user.log")"
prefix="  su -c 'apt-get update && apt-get install -y --no-install-recommends "
[[ $line == "$prefix"*"'" ]] || fail "scripts/run.sh as a user printed no su line: $(cat "$work/user.log")"
read -r -a listed <<<"${line:${#prefix}:$((${#line} - ${#prefix} - 1))}"
for p in cmake g++ qt6-base-dev xvfb; do
  [[ " ${listed[*]} " == *" $p "* ]] || fail "the user's line does not name $p: $line"
done
# The saver alone needs none of the test tools.
for p in libgtest-dev libbenchmark-dev; do
  [[ " ${listed[*]} " != *" $p "* ]] || fail "the user's line names the test package $p: $line"
done
[[ $(wc -l <"$work/user.log") -le 3 ]] || fail "scripts/run.sh as a user printed more: $(cat "$work/user.log")"

# Root, with the clone in /root: everything is installed, built and run.
clone "$root/root/vemu" 0:0
t0=$SECONDS
status=0
debian_root_run "$root" bash -c 'cd vemu && scripts/run.sh' >"$work/root.log" 2>&1 || status=$?
root_time=$((SECONDS - t0))
((status == 0)) || fail "scripts/run.sh as root ended with status $status: $(tail -n 20 "$work/root.log")"
ended=$(tail -n 2 "$work/root.log" | head -n1)
[[ $ended == "No display here, so the saver ran for 4 seconds in a virtual X server; then a key press ended it." ]] ||
  fail "scripts/run.sh as root did not run the saver: $(tail -n 5 "$work/root.log")"
shot=$(tail -n 1 "$work/root.log")
[[ $shot == "Screenshot: /root/vemu/build/"*.png ]] || fail "scripts/run.sh as root named no screenshot: $shot"
shot=$root${shot#Screenshot: }
[[ -f $shot ]] || fail "no screenshot at ${shot#"$root"}"
cp "$shot" "$work/shot.png"
# Drops: a black screen but for a few streaks in blues and greens.
read -r black lit other < <(convert "$work/shot.png" -depth 8 -format %c histogram:info:- |
  awk '{ n = $1 + 0; s = $0; sub(/^[^(]*\(/, "", s); sub(/\).*/, "", s); split(s, c, ",")
         if (c[1] + c[2] + c[3] == 0) black += n
         else if (c[3] > c[1] || c[2] > c[1]) lit += n
         else other += n }
       END { print black + 0, lit + 0, other + 0 }')
total=$((black + lit + other))
((lit >= 100 && other == 0 && black * 10 >= total * 9)) ||
  fail "the screenshot shows no drops: $black black, $lit blue or green, $other other pixels"
# Only the run packages: the test tools stay out, and the tests unconfigured.
for p in libgtest-dev libbenchmark-dev; do
  ! debian_root_run "$root" dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' ||
    fail "scripts/run.sh as root installed the test package $p"
done
grep -qx 'VEMU_BUILD_TESTS:BOOL=OFF' "$root/root/vemu/build/CMakeCache.txt" ||
  fail "scripts/run.sh as root configured the tests"

summary "ok, a fresh Debian root ($made s): as a user scripts/run.sh listed ${#listed[@]} packages and stopped ($user_time s); as root it installed them, built and ran the saver, $lit drop pixels ($root_time s)"
