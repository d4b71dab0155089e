#!/usr/bin/env bash
# End to end: the real dxfkrd-gui --show-dialog PARAM1 under an X server
# (Xvfb) with a window manager, typed into with xdotool as a person would;
# the settings file it saves is read back with `dxfkrd settings show`.
# Exits 77 (skipped) only when no X server can be started.
# Usage: param1_xvfb_test.sh DXFKRD_GUI DXFKRD
set -euo pipefail
gui=$1
cli=$2

source "$(dirname "$0")/xvfb_session.sh"

settings=$work/DXF_KRD.NPZ

# Starts the dialog and waits until its window has the keyboard focus.
start_dialog() {
  "$gui" --show-dialog PARAM1 --settings "$settings" >"$work/gui.log" 2>&1 &
  gui_pid=$!
  window=$(focus_window 'Edit parameters')
}
shown() { "$cli" settings --settings "$settings" show | awk -v key="$1" '$1 == key { print $2 }'; }

# 1. No file yet: the defaults are shown. The focus is in the "Other:"
#    field with its text selected; type over it, Tab to the font name and
#    the width calibration (Tab selects a field's text), Enter is OK.
start_dialog
xdotool type --delay 20 '2,5'
xdotool key Tab
xdotool type --delay 20 'ROMAN'
xdotool key Tab
xdotool type --delay 20 '0,8'
xdotool key Return
finish_program
[ -f "$settings" ] || fail "no settings file saved"
[ "$(stat -c %s "$settings")" -eq 116 ] || fail "the settings file is not 116 bytes"
[ "$(shown unit-mm)" = "2,5" ] || fail "unit-mm is $(shown unit-mm)"
[ "$(shown font)" = "ROMAN" ] || fail "font is $(shown font)"
[ "$(shown width-calibration)" = "0,8" ] || fail "width-calibration is $(shown width-calibration)"
[ "$(shown format)" = "1" ] || fail "format is $(shown format)"

# 2. An empty width calibration is refused in a message box; Escape closes
#    the box, Escape the dialog, and the file stays as it was.
cp "$settings" "$work/before"
start_dialog
xdotool key Tab Tab BackSpace Return
focus_window Message >/dev/null
xdotool key Escape
sleep 0.3
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key Escape
finish_program
cmp -s "$settings" "$work/before" || fail "Cancel changed the settings file"

# 3. The format with the mnemonic of "&Format:" and the arrow keys; OK on
#    everything else untouched keeps every other byte.
start_dialog
xdotool key alt+f Down
xdotool key Return
finish_program
[ "$(shown format)" = "2" ] || fail "format is $(shown format) after Alt+F, Down"
[ "$(shown width)" = "297,0" ] || fail "width is $(shown width)"
[ "$(shown font)" = "ROMAN" ] || fail "font changed"
echo "PASS"
