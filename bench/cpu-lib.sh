# Helpers of the cost scripts (sourced): processor time from each thread's
# schedstat, a virtual X server of one's own, medians.

# Processor time of every thread of the given processes so far, in
# nanoseconds, one "pid/thread-id nanoseconds" line each (the first field of
# each thread's schedstat: far finer than the 10 ms ticks of its stat).
cpu_snapshot() {
  local pid f ns
  for pid in "$@"; do
    for f in /proc/"$pid"/task/*/schedstat; do
      read -r ns _ 2>/dev/null <"$f" || continue
      f=${f%/schedstat}
      echo "$pid/${f##*/} $ns"
    done
  done
}
# The time spent between two snapshots; a thread started in between counts
# from nothing. Printed as a float: awk's %d stops at 2^31 - 1, some 2.1 s.
cpu_ns_between() {
  awk 'NR == FNR { was[$1] = $2; next } { d += $2 - (($1 in was) ? was[$1] : 0) } END { printf "%.0f\n", d }' \
    <(echo "$1") <(echo "$2")
}
uptime_ms() {
  local up
  read -r up _ </proc/uptime
  echo "${up/./}0"
}
# Percent of one core for ns nanoseconds over ms milliseconds.
percent() {
  awk -v ns="$1" -v ms="$2" 'BEGIN { printf "%.2f\n", ns / ms / 10000 }'
}
# Bytes the given processes have written so far, sockets included: for an X
# client, what it sent its server (libxcb writes with writev, which counts;
# the server's own reads, with recvmsg, would not).
bytes_written() {
  local pid total=0 n
  for pid in "$@"; do
    n=$(awk '/^wchar:/ {print $2}' "/proc/$pid/io" 2>/dev/null || true)
    total=$((total + ${n:-0}))
  done
  echo "$total"
}
# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/xvfb.sh"

# start_xvfb SIZE DIR [USER]: an X server of its own at SIZE (WxH), run as
# USER when given (root only); sets XVFB_PID and DISPLAY. DIR holds its
# display file and log.
start_xvfb() {
  XVFB_USER=${3:-} xvfb_start "$2" "$1" || {
    echo "$(basename "$0"): Xvfb did not start: $(cat "$2/xvfb.log")" >&2
    exit 1
  }
}
