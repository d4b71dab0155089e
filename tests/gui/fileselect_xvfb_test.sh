#!/usr/bin/env bash
# End to end: the real dxfkrd-gui --show-dialog FILESELECT DIRECTORY under
# an X server, typed into with xdotool: a name typed and Enter selects the
# file, completed with the mask's extension; a name that is not there is
# refused in a message box and the dialog stays open.
# Exits 77 (skipped) only when no X server can be started.
# Usage: fileselect_xvfb_test.sh DXFKRD_GUI
set -euo pipefail
gui=$1

source "$(dirname "$0")/xvfb_session.sh"

drawings=$work/drawings
mkdir -p "$drawings/sub"
echo x >"$drawings/plan.dxf"
echo x >"$drawings/Site.DXF"

start_selection() {
  "$gui" --show-dialog FILESELECT "$drawings" >"$work/gui.log" 2>&1 &
  gui_pid=$!
  window=$(focus_window 'Select DXF file')
}

# 1. The edit field has the focus with its text selected: typing replaces
#    it; "site" finds Site.DXF.
start_selection
xdotool type --delay 20 'site'
xdotool key Return
finish_program
[ "$(cat "$work/gui.log")" = "$drawings/Site.DXF" ] || fail "selected: $(cat "$work/gui.log")"

# 2. A name that does not exist: the message box, Escape, then a name that
#    does, and Enter.
start_selection
xdotool type --delay 20 'absent'
xdotool key Return
focus_window Message >/dev/null
xdotool key Escape
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 'plan'
xdotool key Return
finish_program
[ "$(cat "$work/gui.log")" = "$drawings/plan.dxf" ] || fail "selected: $(cat "$work/gui.log")"
echo "PASS"
