#!/usr/bin/env bash
# The settings dialog driven from the keyboard as a user would: the caption,
# the focus order, Set, Cancel, Restore defaults and the close box, each read
# back from the registry. Focus starts on HScroll1 and moves HScroll1, Text1,
# HScroll2, Text2, Command1 (Set), Command2 (Cancel), Command3 (Restore
# defaults), HScroll3, Text3.
source "$(dirname "$0")/lib.sh"
start_xvfb

# open_dialog [ARGS]: "/c" start; DIALOG is the window, DIALOG_PID the process.
open_dialog() {
  start_scr "${1:-/c}"
  DIALOG_PID=$BG_PID
  DIALOG=$(wait_window "$CAPTION" 20) || fail "no window captioned $CAPTION"
  (($(count_windows Form1) == 0)) || fail "the dialog start showed Form1"
  point_at "$DIALOG"
}

# tabs N: moves the focus N controls on (negative: back).
tabs() {
  local i
  if (($1 >= 0)); then
    for ((i = 0; i < $1; i++)); do xdotool key Tab; done
  else
    for ((i = 0; i < -$1; i++)); do xdotool key shift+Tab; done
  fi
}

# retype TEXT: replaces the focused edit box's text.
retype() {
  xdotool key End shift+Home BackSpace
  [[ -z $1 ]] || xdotool type --delay 30 "$1"
}

# expect_end STATUS: the dialog's process ends with that status.
expect_end() {
  wait_exit "$DIALOG_PID" 10 || fail "the dialog did not end the program"
  ((EXIT_STATUS == $1)) || fail "the program ended with status $EXIT_STATUS, not $1"
}

# Set after typing into all three edit boxes stores what the scroll bars took.
forget_settings
open_dialog "/c:1234"
tabs 1 && retype 120     # Text1
tabs 2 && retype 5       # Text2
tabs 5 && retype 200     # Text3 (past the buttons and HScroll3)
tabs -4                  # back to Command1 (Set)
xdotool key space
expect_end 0
expect_stored Object Object 120
expect_stored Object Per 5
expect_stored Color Co 200

# A text outside the limits leaves the scroll bar as it was; a text within
# them moves it, rounded halves to even; an empty text changes nothing.
open_dialog /C
tabs 1 && retype 250     # Text1: 250 is above 200, HScroll1 stays at 120
tabs 2 && retype 40.5    # Text2: 40.5 rounds to 40
tabs 5 && retype ""      # Text3 emptied, HScroll3 stays at 200
tabs -4
xdotool key space
expect_end 0
expect_stored Object Object 120
expect_stored Object Per 40
expect_stored Color Co 200

# The arrow keys step a scroll bar by one, Page Down by its large change.
open_dialog
xdotool key Right Right   # HScroll1 120 -> 122
tabs 2 && xdotool key Next   # HScroll2 40 stays at its maximum 40
tabs 5 && xdotool key Left   # HScroll3 200 -> 199
tabs -3
xdotool key space
expect_end 0
expect_stored Object Object 122
expect_stored Object Per 40
expect_stored Color Co 199

# Cancel after changes stores nothing.
store Object Object 60
store Object Per 7
store Color Co 90
open_dialog
xdotool key Right
tabs 1 && retype 180
tabs 4 && xdotool key space   # Command2
expect_end 0
expect_stored Object Object 60
expect_stored Object Per 7
expect_stored Color Co 90

forget_settings
open_dialog
tabs 1 && retype 180
tabs 4 && xdotool key space
expect_end 0
[[ $(stored Object Object) == absent ]] || fail "Cancel stored $(stored Object Object)"

# Restore defaults, then Set, stores the defaults.
store Object Object 60
store Object Per 7
store Color Co 90
open_dialog
tabs 6 && xdotool key space   # Command3
tabs -2 && xdotool key space  # Command1
expect_end 0
expect_stored Object Object 100
expect_stored Object Per 10
expect_stored Color Co 128

# The close box saves the values as they were loaded and validated: the
# scroll bar change is dropped and the out-of-range 49 becomes 100. Enter
# and Escape do nothing.
store Object Object 49
store Object Per 7
store Color Co 255
open_dialog
xdotool key Right Right
tabs 1 && xdotool key Return Escape
sleep 0.5
still_running "$DIALOG_PID" || fail "Enter or Escape closed the dialog"
xdotool key alt+F4
expect_end 0
expect_stored Object Object 100
expect_stored Object Per 7
expect_stored Color Co 255
echo "ok: the dialog sets, cancels, restores and closes as it should"
