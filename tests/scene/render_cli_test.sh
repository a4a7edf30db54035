#!/usr/bin/env bash
# vemu-render as a user runs it: refused arguments end with one line on
# standard error, nothing on standard output and status 2, the line cut and
# its control bytes replaced by the rule vemu's follow (the same line as
# vemu's for the same value, when VEMU is given); the same arguments give the
# same trace bytes; --png writes a picture of the asked size.
# --sums gives each frame's checksum as the capture helper sums a picture of
# that frame (VEMU_TEST_CAPTURE, where it is built).
#   render_cli_test.sh VEMU_RENDER [VEMU]
set -euo pipefail
render=$1
vemu=${2:-}
work=$(mktemp -d /tmp/vemu-render-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

refused() {
  local status=0
  "$render" "$@" >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq 2 ]] || fail "'$*' gave status $status, not 2"
  [[ ! -s $work/out ]] || fail "'$*' wrote to standard output"
  [[ $(wc -l <"$work/err") -eq 1 ]] || fail "'$*' did not give one line: $(cat "$work/err")"
  grep -q '^vemu-render: ' "$work/err" || fail "'$*': $(cat "$work/err")"
  (($(wc -c <"$work/err") <= 300)) || fail "'${*:0:60}...' gave $(wc -c <"$work/err") bytes"
  ! tr -d '\n' <"$work/err" | LC_ALL=C grep -q '[[:cntrl:]]' ||
    fail "'${*:0:60}...' gave control bytes: $(od -c "$work/err" | head)"
}

refused
refused --size 640x360 --frames 10
refused --size 640x360 --frames 10 --trace --drops 300
refused --size 640x360 --frames 10 --trace --fineness abc
refused --size 640 --frames 10 --trace
refused --size 640x360 --frames -1 --trace
refused --size 640x360 --frames 10 --trace --png "$work/a.png"
refused --size 640x360 --frames 10 --sums --png "$work/a.png"
refused --bogus
refused --size 640x360 --frames 10 --trace --drops=150 --drops 150

# A value of 131 kB (about as long as one argument may be) with control
# bytes: the line keeps the option and the reason.
endless=$'\e[2J'$(head -c 131000 /dev/zero | tr '\0' 7)$'\r\n\e[0m'
ends_with() {
  [[ $(cat "$work/err") == *"$1" ]] || fail "the line does not end in '$1': $(cat "$work/err")"
}
refused --size 640x360 --frames 10 --trace --drops "$endless"
ends_with '?[0m" is not a number'
vemu_render_line=$(cat "$work/err")
refused --size "$endless" --frames 10 --trace
ends_with '" is not WxH with whole sides of 1 to 8192'
refused --size 64x36 --frames "$endless" --trace
ends_with '" is not a whole number of 1 to 100000000'
refused "--$endless"
ends_with '(--trace | --png FILE | --sums)'
if [[ -n $vemu ]]; then
  status=0
  "$vemu" --drops "$endless" 2>"$work/err" || status=$?
  [[ $status -eq 2 ]] || fail "vemu --drops with that value gave status $status"
  [[ "vemu-render: $(sed 's/^vemu: //' "$work/err")" == "$vemu_render_line" ]] ||
    fail "vemu and vemu-render refuse the same value differently: $(cat "$work/err")"
fi

# A setting's value also joined to its option with "=", as vemu takes it.
"$render" --size 640x360 --frames 60 --drops=150 --trace >"$work/t1"
"$render" --size 640x360 --frames 60 --drops 150 --trace >"$work/t2"
cmp -s "$work/t1" "$work/t2" || fail "--drops=150 and --drops 150 gave different traces"

"$render" --size 640x360 --frames 60 --drops 120.5 --trace >"$work/t1"
"$render" --size 640x360 --frames 60 --drops 120.5 --trace >"$work/t2"
cmp -s "$work/t1" "$work/t2" || fail "two runs gave different traces"
[[ $(head -n1 "$work/t1") == "frame 1" ]] || fail "trace does not start with frame 1"
[[ $(grep -c '^frame ' "$work/t1") -eq 60 ]] || fail "not 60 frame records"
# The trace is the same whatever locale the tool runs in.
LC_ALL=C.UTF-8 "$render" --size 640x360 --frames 60 --drops 120.5 --trace >"$work/t3"
cmp -s "$work/t1" "$work/t3" || fail "the locale changed the trace"

if "$render" --size 320x180 --frames 40 --png "$work/frame.png" 2>"$work/err"; then
  [[ $(identify -format '%w %h' "$work/frame.png") == "320 180" ]] || fail "PNG has the wrong size"
  # Black with blue-green streaks: red is 0 everywhere and some pixels are lit.
  [[ $(convert "$work/frame.png" -channel R -separate -format '%[fx:maxima]' info:) == 0 ]] ||
    fail "a pixel has red in it"
  [[ $(convert "$work/frame.png" -channel B -separate -format '%[fx:maxima>0]' info:) == 1 ]] ||
    fail "the picture is all black"

  # A write that fails ends with one line and status 1, and a good picture
  # already at the path stays whole, with no other file left beside it.
  cp "$work/frame.png" "$work/good.png"
  png_fails() {
    local status=0
    bash -c "$1"' "$0" "$@"' "$render" --size 320x180 --frames 40 --png "$2" 2>"$work/err" ||
      status=$?
    [[ $status -eq 1 ]] || fail "$3: status $status, not 1"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$3: not one line: $(cat "$work/err")"
    grep -qF "vemu-render: cannot write the PNG file $2" "$work/err" || fail "$3: $(cat "$work/err")"
  }
  png_fails 'exec' /dev/full "a full device"
  # The process may not grow a file beyond 1 KiB, as on a nearly full disk.
  png_fails 'ulimit -f 1; exec' "$work/frame.png" "a write cut short"
  cmp -s "$work/frame.png" "$work/good.png" || fail "a failed write damaged the good picture"
  png_fails 'exec' "$work" "a folder"
  [[ $(ls "$work" | grep -c -v -x -e frame.png -e good.png -e err -e out -e 't[123]') -eq 0 ]] ||
    fail "left behind: $(ls "$work")"
  # A pipe is written into: the picture arrives whole.
  "$render" --size 320x180 --frames 40 --png /dev/stdout | cat >"$work/piped.png"
  cmp -s "$work/piped.png" "$work/good.png" || fail "the picture through a pipe differs"

  # Line k of --sums against the picture of frame k: the first frames (black
  # and nearly so), and later ones full of drops, at an odd size.
  "$render" --size 321x181 --frames 60 --drops 200 --sums >"$work/sums"
  [[ $(wc -l <"$work/sums") -eq 60 ]] || fail "--sums gave $(wc -l <"$work/sums") lines, not 60"
  grep -qvE '^[0-9]+ [0-9a-f]{16}$' "$work/sums" && fail "--sums: $(grep -vE '^[0-9]+ [0-9a-f]{16}$' "$work/sums" | head -n1)"
  [[ $(cut -d' ' -f1 "$work/sums" | tr '\n' ' ') == "$(seq -s' ' 1 60) " ]] ||
    fail "--sums does not number the frames 1 to 60"
  if [[ -n ${VEMU_TEST_CAPTURE:-} ]]; then
    for k in 1 2 7 33 60; do
      "$render" --size 321x181 --frames "$k" --drops 200 --png "$work/k.png"
      sum=$(convert "$work/k.png" -depth 8 ppm:- | "$VEMU_TEST_CAPTURE" --sum)
      [[ $(sed -n "${k}p" "$work/sums") == "$k $sum" ]] ||
        fail "frame $k: --sums says '$(sed -n "${k}p" "$work/sums")', its picture sums to $sum"
    done
  fi
  rm -f "$work/sums" "$work/k.png"
elif grep -q 'not available in this build' "$work/err"; then
  echo "PNG output not built; skipped"
else
  fail "--png failed: $(cat "$work/err")"
fi
echo PASS
