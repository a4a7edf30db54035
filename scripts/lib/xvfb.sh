# shellcheck shell=bash
# Sourced by the test, bench and run scripts: a virtual X server of one's own.

# xvfb_start DIR WxH [DEPTH [OPTION...]]: starts Xvfb on a display number it
# picks itself (-displayfd), so that servers started side by side by other
# scripts never collide, waits until it accepts connections and exports
# DISPLAY. Its pid is in XVFB_PID (also when it failed), its log in
# DIR/xvfb.log. Returns 1 when it does not come up within ten seconds.
# XVFB_USER, when set, is the user the server runs as (root only): a server
# of another user cannot attach the client's shared memory, as a remote
# display cannot.
xvfb_start() {
  local dir=$1 size=$2 depth=${3:-24}
  shift $(($# < 3 ? $# : 3))
  # A file of its own for each server: a script that starts a second one must
  # not read the first one's number, nor a file the new one has only just
  # truncated.
  local file _ number=
  file=$(mktemp "$dir/display.XXXXXX")
  local as=()
  [[ -n ${XVFB_USER:-} ]] && as=(setpriv --reuid="$XVFB_USER" --regid="$(id -g "$XVFB_USER")" --clear-groups)
  "${as[@]}" Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -nolisten tcp -noreset "$@" 3>"$file" \
    >"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 200); do
    # Xvfb writes the number and a line feed once it accepts connections.
    if [[ $(tail -c1 "$file" | od -An -c | tr -d ' ') == '\n' ]]; then
      number=$(head -n1 "$file")
      break
    fi
    # One that has ended will never answer.
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$file"
  [[ -n $number ]] || return 1
  export DISPLAY=:$number
}
