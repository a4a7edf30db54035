# shellcheck shell=bash
# Sourced by the set-up and build scripts: Debian packages that must be there.

# missing_packages PACKAGE...: those of them not installed, one a line.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# install_line PACKAGE...: the command that installs them, for this user to
# run: as it is for root; otherwise through sudo, or, where sudo is not
# installed (a fresh Debian has none), through su, which asks for root's
# password.
install_line() {
  local apt="apt-get update && apt-get install -y --no-install-recommends $*"
  if [[ $(id -u) -eq 0 ]]; then
    echo "$apt"
  elif command -v sudo >/dev/null; then
    echo "sudo apt-get update && sudo apt-get install -y --no-install-recommends $*"
  else
    echo "su -c '$apt'"
  fi
}

# needs WHO PACKAGE...: makes sure the packages are there. As root the missing
# ones are installed; otherwise, or with VEMU_INSTALL=no, the exact line to
# install them is printed and the script ends with status 1, changing
# nothing.
needs() {
  local who=$1
  shift
  local missing
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 || ${VEMU_INSTALL:-yes} == no ]]; then
    echo "$who needs these Debian packages. Install them as root, then run this again:" >&2
    echo "  $(install_line "${missing[@]}")" >&2
    if [[ $(id -u) -ne 0 ]] && ! command -v sudo >/dev/null; then
      echo "(sudo is not installed here; su asks for root's password.)" >&2
    fi
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null
}
