#!/usr/bin/env bash
# Any key press, with any modifiers, ends the saver at once with status 0;
# releasing a key does not.
source "$(dirname "$0")/lib.sh"
VEMU=$1
start_xvfb

for key in a space Escape Return Tab ctrl+c shift+x alt+F4 super F1 ctrl+alt+Delete; do
  start_saver
  xdotool key "$key"
  expect_saver_ended "key $key"
done

# A key held down before the saver started is released over it: no press.
xdotool keydown shift
start_saver
xdotool keyup shift
expect_saver_kept "releasing a key"
xdotool key b
expect_saver_ended "key b after a release"
echo "ok"
