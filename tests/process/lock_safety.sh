#!/usr/bin/env bash
# The single-instance lock never lets one user's saver block another user's,
# never writes into a folder that is not the user's own, never follows a
# symbolic link and never creates a missing runtime folder. Run as root it
# plays each case for root and for nobody, each against the other; run as
# another user it plays the cases that need no second user.
source "$(dirname "$0")/lib.sh"
VEMU=$(for_other_users "$1")
chmod 755 "$T_WORK"
start_xvfb

me=$(id -un)
# A home of its own for this user too: a runtime folder that cannot hold the
# lock gives way to the cache folder in it.
export HOME=$T_WORK/home-$me
mkdir -p "$HOME"
users=("$me")
[[ $(id -u) -eq 0 ]] && users=(root nobody)

# Fallback folders this test plants in /tmp go, whatever happens.
PLANTED=()
trap 'rm -rf "${PLANTED[@]}"; t_cleanup' EXIT

# as USER CMD...: runs CMD as USER, with a home of its own. The command is
# exec'd, so that a background one has the pid start_bg reports.
as() {
  local user=$1
  shift
  if [[ $user == "$me" ]]; then
    exec "$@"
  fi
  mkdir -p "$T_WORK/home-$user" && chown "$user" "$T_WORK/home-$user"
  exec setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
    env HOME="$T_WORK/home-$user" "$@"
}
in_bg() { start_bg bash -c "$(declare -f as); me=$me T_WORK=$T_WORK; as \"\$@\"" as "$@"; }

other_of() { [[ $1 == root ]] && echo nobody || echo root; }

# saver_runs USER WHAT [VAR=VALUE...]: a saver of USER started with the given
# environment is still running a second later, so nothing blocked it.
saver_runs() {
  local user=$1 what=$2
  shift 2
  in_bg "$user" env "$@" "$VEMU"
  local pid=$BG_PID
  sleep 1
  still_running "$pid" || fail "$what: the saver of $user did not keep running"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# snapshot PATH: everything about a folder or file that a write would change.
snapshot() { find "$1" -printf '%p %y %u %m %s %T@ %l\n' 2>/dev/null | sort; }

# hold_lock USER FILE: a process of USER holds an advisory lock on FILE.
hold_lock() {
  in_bg "$1" bash -c 'exec 9<>"$0" && flock -n 9 && exec sleep 30' "$2"
  HOLDER=$BG_PID
  sleep 0.2
  still_running "$HOLDER" || fail "could not take the lock on $2 as $1"
}

# without_runtime USER: the environment of a session without a runtime
# folder, with a home of the user's own in the test's folder.
without_runtime() {
  mkdir -p "$T_WORK/home-$1" && chown "$1" "$T_WORK/home-$1"
  echo "-u XDG_RUNTIME_DIR -u XDG_CACHE_HOME HOME=$T_WORK/home-$1"
}

for user in "${users[@]}"; do
  uid=$(id -u "$user")
  own=$T_WORK/run-$user
  mkdir -m 700 "$own" && chown "$user" "$own"

  # A lock file that is a symbolic link, to a missing file and to a file of
  # someone else: never followed, neither created nor written.
  ln -s "$T_WORK/target-$user" "$own/vemu.lock"
  saver_runs "$user" "lock file linked to a missing file" XDG_RUNTIME_DIR="$own"
  [[ -e $T_WORK/target-$user ]] && fail "the saver of $user followed the link and created its target"
  [[ -L $own/vemu.lock ]] || fail "the link in place of the lock file was replaced"
  echo "not a lock" >"$T_WORK/target-$user"
  before=$(snapshot "$T_WORK/target-$user")
  saver_runs "$user" "lock file linked to a file" XDG_RUNTIME_DIR="$own"
  [[ $(snapshot "$T_WORK/target-$user") == "$before" ]] || fail "the link's target was touched"
  rm "$own/vemu.lock"

  # A runtime folder that is missing, and its parent too: nothing is made. A
  # missing one in a folder that is there may be made (Qt makes it too), but
  # only as the user's own private folder.
  saver_runs "$user" "missing runtime folder" XDG_RUNTIME_DIR="$T_WORK/missing-$user/run"
  [[ -e $T_WORK/missing-$user ]] && fail "the saver of $user created a missing folder's parent"
  saver_runs "$user" "missing runtime folder" XDG_RUNTIME_DIR="$T_WORK/absent-$user"
  if [[ -e $T_WORK/absent-$user ]]; then
    [[ $(stat -c '%U %a %F' "$T_WORK/absent-$user") == "$user 700 directory" ]] ||
      fail "the missing runtime folder was made as $(stat -c '%U %a %F' "$T_WORK/absent-$user")"
  fi

  # The runtime folder is a link to the user's own private folder.
  ln -s "$own" "$T_WORK/link-$user"
  before=$(snapshot "$own")
  saver_runs "$user" "runtime folder behind a link" XDG_RUNTIME_DIR="$T_WORK/link-$user"
  [[ $(snapshot "$own") == "$before" ]] || fail "the saver of $user wrote through a linked folder"

  [[ ${#users[@]} -eq 2 ]] || continue
  other=$(other_of "$user")

  # A runtime folder of another user, open to all, with that user's saver
  # lock held in it: it neither blocks nor is written.
  theirs=$T_WORK/theirs-$user
  mkdir -m 777 "$theirs" && chown "$other" "$theirs"
  (as "$other" touch "$theirs/vemu.lock")
  hold_lock "$other" "$theirs/vemu.lock"
  before=$(snapshot "$theirs")
  saver_runs "$user" "another user's runtime folder" XDG_RUNTIME_DIR="$theirs"
  [[ $(snapshot "$theirs") == "$before" ]] || fail "the saver of $user wrote into $other's folder"
  kill -9 "$HOLDER"

  # The shared /tmp where the lock once fell back to, planted by the other
  # user before this user ever started a saver (open to all with a held lock,
  # or a link to the other user's folder): it is not looked at, and the
  # user's own cache folder still keeps a second saver from starting.
  fallback=/tmp/vemu-$uid
  if [[ -e $fallback || -L $fallback ]]; then
    echo "skipped the planted $fallback: it exists already"
    continue
  fi
  PLANTED+=("$fallback")
  for plant in folder link; do
    if [[ $plant == folder ]]; then
      mkdir -m 777 "$fallback" && chown "$other" "$fallback"
      (as "$other" touch "$fallback/vemu.lock")
      hold_lock "$other" "$fallback/vemu.lock"
    else
      ln -s "$theirs" "$fallback"
    fi
    before=$(snapshot "$fallback/")$(snapshot "$theirs")
    in_bg "$user" env $(without_runtime "$user") "$VEMU"
    first=$BG_PID
    sleep 1
    still_running "$first" || fail "planted $plant: the saver of $user did not keep running"
    in_bg "$user" env $(without_runtime "$user") "$VEMU"
    wait_exit "$BG_PID" 2 || fail "planted $plant in /tmp switched the check off for $user"
    after=$(snapshot "$fallback/")$(snapshot "$theirs")
    [[ $after == "$before" ]] ||
      fail "the saver of $user wrote into the planted $fallback: $(diff <(echo "$before") <(echo "$after"))"
    [[ -n $(find "$T_WORK/home-$user/.cache/vemu/vemu.lock" -user "$user") ]] ||
      fail "planted $plant: the lock of $user is not in its own cache folder"
    kill -9 "$first"
    [[ $plant == folder ]] && kill -9 "$HOLDER"
    rm -rf "$fallback"
  done
done

# Both users' savers at once, each in its own cache folder: neither blocks
# the other, and each still blocks a second saver of its own.
if [[ ${#users[@]} -eq 2 ]]; then
  in_bg root env $(without_runtime root) "$VEMU"
  root_saver=$BG_PID
  sleep 1
  still_running "$root_saver" || fail "root's saver did not keep running"
  saver_runs nobody "root's saver running" $(without_runtime nobody)
  in_bg root env $(without_runtime root) "$VEMU"
  wait_exit "$BG_PID" 2 || fail "a second saver of root was not stopped by the first"
  kill -9 "$root_saver"
fi
# A runtime folder on a read-only file system (a read-only bind mount in a
# mount namespace of its own, so root only): lock files already there are
# locked opened read-only; without them the lock falls back to the cache
# folder. Either way a second saver does not start beside the first.
if [[ $(id -u) -eq 0 ]] && unshare -m true 2>/dev/null; then
  for made in with_lock_files without; do
    ro=$T_WORK/read-only-$made
    mkdir -m 700 "$ro"
    [[ $made == with_lock_files ]] && (umask 077 && touch "$ro/vemu.lock" "$ro/vemu-dialog.lock")
    status=0
    unshare -m bash -c '
      mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" || exit 77
      touch "$0/probe" 2>/dev/null && exit 77
      XDG_RUNTIME_DIR=$0 "$1" 2>"$0.first" &
      first=$!
      # Until the first holds its lock: a busy machine may take seconds.
      for _ in $(seq 300); do
        grep -qE "FLOCK +ADVISORY +WRITE +$first " /proc/locks && break
        kill -0 "$first" || exit 3
        sleep 0.1
      done
      kill -0 "$first" || exit 3
      XDG_RUNTIME_DIR=$0 timeout 5 "$1" 2>"$0.second"
      second=$?
      kill -9 "$first"
      exit "$second"' "$ro" "$VEMU" || status=$?
    case $status in
      0) ;;
      77) echo "skipped the read-only runtime folder: no read-only bind mount here" ;;
      3) fail "read-only runtime folder ($made): the first saver did not run: $(cat "$ro.first")" ;;
      124) fail "read-only runtime folder ($made): a second saver ran beside the first: $(cat "$ro.second")" ;;
      *) fail "read-only runtime folder ($made): the second saver ended with $status: $(cat "$ro.second")" ;;
    esac
  done
fi
echo "ok"
