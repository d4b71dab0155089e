#!/usr/bin/env bash
# End to end: every message box of the real dxfkrd-gui under an X server
# with a window manager, with real key presses. `--show-dialog MESSAGES`
# shows the sample boxes (the six kinds and the question about a later
# release) and the nine messages about a file one after
# the other and prints the code of each button pressed. Round r presses Tab
# r times in every box, then Enter: round 0 gives each box's default, and
# rounds 1 and 2 reach every other button (Tab goes round the buttons), so
# every button of every box is pressed once with the focus on it.
# Exits 77 (skipped) only when no X server can be started.
# Usage: message_boxes_xvfb_test.sh DXFKRD_GUI
set -euo pipefail
gui=$1

source "$(dirname "$0")/xvfb_session.sh"

# Box, its button codes in order, the default's position (1-based).
table="ALERTBOX1 2 1
ALERTBOX2 7,2 2
ALERTBOX3 3,4,2 1
ALERTBOX4 2 1
ALERTBOX5 3,4 1
ALERTBOX6 7,8,2 1
LATERRELEASE 3,4 1
FILEMESSAGE0 2 1
FILEMESSAGE1 6 1
FILEMESSAGE2 6,2 1
FILEMESSAGE3 2 1
FILEMESSAGE4 2 1
FILEMESSAGE5 7,2 2
FILEMESSAGE6 2 1
FILEMESSAGE7 2 1
FILEMESSAGE8 2 1"
boxes=$(echo "$table" | wc -l)

for round in 0 1 2; do
  "$gui" --show-dialog MESSAGES "$work/plan.krd" >"$work/gui.log" 2>&1 &
  gui_pid=$!
  previous=
  for _ in $(seq "$boxes"); do
    # The next box: a window "Message" other than the one just answered.
    for _ in $(seq 200); do
      box=$(xdotool search --onlyvisible --name '^Message$' 2>/dev/null | grep -vx "${previous:-none}" | head -1 || true)
      [ -n "$box" ] && break
      sleep 0.02
    done
    [ -n "$box" ] || fail "round $round: no box after $(wc -l <"$work/gui.log") answers"
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
    for _ in $(seq "$round"); do xdotool key Tab; done
    xdotool key Return
    previous=$box
  done
  finish_program
  echo "$table" | while read -r name codes default; do
    IFS=, read -ra code <<<"$codes"
    expected=${code[$(((default - 1 + round) % ${#code[@]}))]}
    got=$(awk -v n="$name" '$1 == n { print $2 }' "$work/gui.log")
    [ "$got" = "$expected" ] || fail "round $round: $name gave '$got', not $expected"
  done
done
echo "PASS"
