# shellcheck shell=bash
# Sourced by the set-up and build scripts: whether a build tree must be
# configured (again).

# configured DIR [-DNAME=VALUE...]: true when DIR was configured to the end,
# with each option given set so in its cache. A configure that stopped
# half-way, the first one or a later one, leaves no build.ninja or one older
# than the cache it wrote, so the next run configures again rather than
# building from a tree that is not there or not what it was asked to be.
configured() {
  local dir=$1 option name
  shift
  [[ -f $dir/CMakeCache.txt && -f $dir/build.ninja ]] || return 1
  [[ ! $dir/CMakeCache.txt -nt $dir/build.ninja ]] || return 1
  for option in "$@"; do
    name=${option#-D}
    grep -qx "${name%%=*}:[A-Z]*=${name#*=}" "$dir/CMakeCache.txt" || return 1
  done
}
