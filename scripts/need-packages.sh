# Sourced by the build scripts: needs NAME PACKAGE... makes sure the Debian
# packages are there. As root the missing ones are installed; otherwise, or
# with VEMU_INSTALL=no, the exact apt-get line is printed and the script
# ends with status 1.
needs() {
  local name=$1 p
  shift
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 || ${VEMU_INSTALL:-yes} == no ]]; then
    echo "$name: needs these Debian packages:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
