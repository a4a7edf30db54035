# shellcheck shell=bash
# Sourced by the test stages: a throwaway Debian 12 root as a fresh machine
# has it (debootstrap's minbase), made from the Debian archive this machine's
# apt sources name, and commands run inside it. Needs root.
#
# The first root made on a machine is kept as a tarball in
# $VEMU_TEST_CACHE (/var/cache/vemu-tests), so that later ones are unpacked
# in seconds; the packages apt downloads inside a root are kept there too
# (apt-archives/), so that installing them again downloads nothing.

DEBIAN_ROOT_CACHE=${VEMU_TEST_CACHE:-/var/cache/vemu-tests}
DEBIAN_ROOT_SUITE=bookworm

# debian_archive: the address of the Debian archive that serves this suite's
# main component in this machine's apt sources (one-line or deb822), the
# first one named.
debian_archive() {
  local files=() f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] && files+=("$f")
  done
  if ((${#files[@]})); then
    awk -v suite="$DEBIAN_ROOT_SUITE" '
      /^[ \t]*deb[ \t]/ {
        sub(/^[ \t]*deb[ \t]+/, "")
        sub(/^\[[^]]*\][ \t]*/, "")
        if ($2 != suite) next
        for (i = 3; i <= NF; i++) if ($i == "main") { print $1; exit }
      }' "${files[@]}" | head -n1
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk -v suite="$DEBIAN_ROOT_SUITE" '
      function done_stanza() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no" && (" " suites " ") ~ (" " suite " ") &&
            (" " comps " ") ~ / main /) { split(uris, u, " "); print u[1]; exit }
        types = uris = suites = comps = enabled = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { done_stanza(); next }
      {
        key = tolower($0); sub(/:.*/, "", key)
        value = $0; sub(/^[^:]*:[ \t]*/, "", value); gsub(/[ \t]+/, " ", value)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "suites") suites = value
        else if (key == "components") comps = value
        else if (key == "enabled") enabled = tolower(value)
      }
      END { done_stanza() }' "$f"
  done | head -n1
}

# debian_root_make DIR: a fresh root in DIR (made, or emptied first).
# Returns 1 with the reason in DEBIAN_ROOT_WHY when this machine cannot make
# one: not root, no debootstrap, no archive in the apt sources, or the
# archive out of reach. Returns 2 when the archive answers but debootstrap
# still fails (its log's end is in DEBIAN_ROOT_WHY).
debian_root_make() {
  local dir=$1 archive key tarball
  DEBIAN_ROOT_WHY=
  if [[ $(id -u) -ne 0 ]]; then
    DEBIAN_ROOT_WHY="making a Debian root needs root"
    return 1
  fi
  if ! command -v debootstrap >/dev/null; then
    DEBIAN_ROOT_WHY="debootstrap is not installed"
    return 1
  fi
  archive=$(debian_archive)
  if [[ -z $archive ]]; then
    DEBIAN_ROOT_WHY="this machine's apt sources name no Debian archive for $DEBIAN_ROOT_SUITE"
    return 1
  fi
  # One tarball for each archive; the name does not show the address.
  key=$(printf '%s' "$archive" | sha256sum | cut -c1-12)
  tarball=$DEBIAN_ROOT_CACHE/$DEBIAN_ROOT_SUITE-minbase-$key.tar.gz
  mkdir -p "$DEBIAN_ROOT_CACHE/apt-archives/partial"
  rm -rf --one-file-system "$dir"
  mkdir -p "$dir"
  # Two stages (or two checkouts) making the first root at once: one makes
  # it, the other waits and unpacks it.
  (
    flock 9
    [[ -s $tarball ]] && exit 0
    local made=$DEBIAN_ROOT_CACHE/made.$$
    rm -rf --one-file-system "$made"
    if ! /usr/lib/apt/apt-helper download-file "$archive/dists/$DEBIAN_ROOT_SUITE/Release" \
      "$DEBIAN_ROOT_CACHE/Release.$$" >/dev/null 2>&1; then
      rm -f "$DEBIAN_ROOT_CACHE/Release.$$"
      exit 3
    fi
    rm -f "$DEBIAN_ROOT_CACHE/Release.$$"
    if ! debootstrap --variant=minbase "$DEBIAN_ROOT_SUITE" "$made" "$archive" \
      >"$DEBIAN_ROOT_CACHE/debootstrap.log" 2>&1; then
      rm -rf --one-file-system "$made"
      exit 4
    fi
    # apt's own cache of downloaded packages goes: the roots share one.
    rm -rf "${made:?}"/var/cache/apt/archives/*.deb
    tar -C "$made" --numeric-owner -czf "$tarball.new" . && mv "$tarball.new" "$tarball"
    local status=$?
    rm -rf --one-file-system "$made"
    exit "$status"
  ) 9>"$DEBIAN_ROOT_CACHE/lock"
  case $? in
    0) ;;
    3)
      DEBIAN_ROOT_WHY="the Debian archive in this machine's apt sources does not answer"
      return 1
      ;;
    4)
      DEBIAN_ROOT_WHY="debootstrap failed: $(tail -n 3 "$DEBIAN_ROOT_CACHE/debootstrap.log" | tr '\n' ' ')"
      return 2
      ;;
    *)
      DEBIAN_ROOT_WHY="the root could not be kept in $DEBIAN_ROOT_CACHE"
      return 2
      ;;
  esac
  tar -C "$dir" --numeric-owner -xzf "$tarball" || {
    DEBIAN_ROOT_WHY="$tarball does not unpack"
    return 2
  }
}

# debian_root_run DIR [--user NAME] COMMAND...: runs COMMAND in the root, as
# root or as the root's user NAME, with only PATH, HOME and TERM in the
# environment (no locale, as on a fresh machine), in the root's / (or NAME's
# home). It runs in a mount namespace of its own, with /proc, /sys, /dev
# (with /dev/pts and /dev/shm), the machine's resolv.conf and the shared
# package cache mounted in the root: when the namespace ends, however it
# ends, nothing stays mounted. The root is itself a mount there, as a
# machine's / is, so that a root made inside it in turn (the test suite run
# in such a root) can have a mount namespace of its own too.
debian_root_run() {
  local dir=$1
  shift
  local user=root home=/root path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  if [[ $1 == --user ]]; then
    user=$2 home=/home/$2 path=/usr/local/bin:/usr/bin:/bin
    shift 2
  fi
  local ids
  ids=$(awk -F: -v u="$user" '$1 == u { print $3 ":" $4 }' "$dir/etc/passwd")
  [[ -n $ids ]] || {
    echo "debian_root_run: no user $user in $dir" >&2
    return 1
  }
  touch "$dir/etc/resolv.conf"
  unshare --mount --propagation private env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin sh -c '
    dir=$1 ids=$2 home=$3 path=$4 term=$5 cache=$6
    shift 6
    mount --bind "$dir" "$dir" &&
      mount -t proc proc "$dir/proc" &&
      mount --rbind /sys "$dir/sys" &&
      mount --rbind /dev "$dir/dev" &&
      mount --bind /etc/resolv.conf "$dir/etc/resolv.conf" &&
      mount --bind "$cache" "$dir/var/cache/apt/archives" || exit 125
    exec chroot --userspec="$ids" --groups="${ids#*:}" "$dir" env -i PATH="$path" HOME="$home" TERM="$term" \
      sh -c "cd \"\$HOME\" && exec \"\$@\"" sh "$@"
  ' sh "$dir" "$ids" "$home" "$path" "${TERM:-dumb}" "$DEBIAN_ROOT_CACHE/apt-archives" "$@"
}

# debian_root_remove DIR: ends every process still running in the root (a
# server a failed command left behind) and removes it.
debian_root_remove() {
  local dir=$1 process
  [[ -d $dir ]] || return 0
  for process in /proc/[0-9]*; do
    [[ $process/root -ef $dir ]] && kill -9 "${process#/proc/}" 2>/dev/null
  done
  rm -rf --one-file-system "$dir"
}
