#!/usr/bin/env bash
# End to end: the real dxfkrd-gui --show-dialog FILESELECT DIR under an X
# server with a window manager, typed into with xdotool as a person would:
# a name typed and Enter selects the file (printed by the program), a name
# that does not exist is refused in a message box, a name to be written
# loses its blanks, Escape cancels.
# Exits 77 (skipped) only when no X server can be started.
# Usage: fileselect_xvfb_test.sh DXFKRD_GUI
set -euo pipefail
gui=$1

. "$(dirname "$0")/../gui_support/xvfb_session.sh"

dir=$work/drawings
mkdir -p "$dir/sub"
printf '0\nEOF\n' >"$dir/Plan.dxf"
printf '0\nEOF\n' >"$dir/other.dxf"

# Starts the dialog with the given options and waits for its focus.
start_dialog() {
  "$gui" --show-dialog FILESELECT "$dir" "$@" >"$work/out" 2>"$work/gui.log" &
  gui_pid=$!
  window=$(wait_window '^File selection box$')
  activate "$window"
  sleep 0.3
}
chosen() { cat "$work/out"; }

# 1. The edit field holds "*.dxf", selected: typing replaces it. "plan" is
#    completed with the mask's extension and finds Plan.dxf.
start_dialog
xdotool type --delay 20 'plan'
xdotool key Return
wait_gui_exit
[ "$gui_rc" -eq 0 ] || { cat "$work/gui.log"; fail "dxfkrd-gui ended with $gui_rc"; }
[ "$(chosen)" = "$dir/Plan.dxf" ] || fail "chose '$(chosen)'"

# 2. A missing file: the message box, Escape closes it, the dialog stays;
#    then a name that exists, Enter.
start_dialog
xdotool type --delay 20 'nothing'
xdotool key Return
box=$(wait_window '^Message$')
activate "$box"
sleep 0.2
xdotool key Escape
sleep 0.3
activate "$window"
xdotool type --delay 20 'other'
xdotool key Return
wait_gui_exit
[ "$gui_rc" -eq 0 ] || fail "dxfkrd-gui ended with $gui_rc after the message"
[ "$(chosen)" = "$dir/other.dxf" ] || fail "chose '$(chosen)' after the message"

# 3. A file to be written: blanks become "_", the target's extension.
start_dialog --mode 1 --mask '*.KRD'
xdotool type --delay 20 'my plan.txt'
xdotool key Return
wait_gui_exit
[ "$gui_rc" -eq 0 ] || fail "dxfkrd-gui ended with $gui_rc in mode 1"
[ "$(chosen)" = "$dir/my_plan.KRD" ] || fail "chose '$(chosen)' in mode 1"

# 4. Escape cancels: exit status 1, nothing chosen.
start_dialog
xdotool key Escape
wait_gui_exit
[ "$gui_rc" -eq 1 ] || fail "Escape ended with $gui_rc"
[ -z "$(chosen)" ] || fail "Escape chose '$(chosen)'"
echo "PASS"
