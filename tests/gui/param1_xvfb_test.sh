#!/usr/bin/env bash
# End to end: the real dxfkrd-gui --show-dialog PARAM1 under an X server
# (Xvfb) with a window manager, typed into with xdotool as a person would;
# the settings file it saves is read back with `dxfkrd settings show`.
# Exits 77 (skipped) only when no X server can be started.
# Usage: param1_xvfb_test.sh DXFKRD_GUI DXFKRD
set -euo pipefail
gui=$1
cli=$2

for tool in Xvfb openbox xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
server_pid=
wm_pid=
gui_pid=
cleanup() {
  for pid in $gui_pid $wm_pid $server_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "SKIP: no X server could be started:"; cat "$work/xvfb.log"
  exit 77
fi
export DISPLAY=:$(cat "$work/display")
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 0.5

settings=$work/DXF_KRD.NPZ
fail() { echo "FAIL: $*"; exit 1; }

# Starts the dialog and waits until its window has the keyboard focus.
start_dialog() {
  "$gui" --show-dialog PARAM1 --settings "$settings" >"$work/gui.log" 2>&1 &
  gui_pid=$!
  window=$(timeout 20 xdotool search --sync --name '^Edit parameters$' | head -1) || fail "no dialog window"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 0.3
}
finish_dialog() {
  local rc=0
  timeout 20 tail --pid="$gui_pid" -f /dev/null || fail "the dialog did not end"
  wait "$gui_pid" || rc=$?
  gui_pid=
  [ "$rc" -eq 0 ] || { cat "$work/gui.log"; fail "dxfkrd-gui ended with $rc"; }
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
finish_dialog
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
box=$(timeout 20 xdotool search --sync --name '^Message$' | head -1) || fail "no message box"
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
sleep 0.2
xdotool key Escape
sleep 0.3
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key Escape
finish_dialog
cmp -s "$settings" "$work/before" || fail "Cancel changed the settings file"

# 3. The format with the mnemonic of "&Format:" and the arrow keys; OK on
#    everything else untouched keeps every other byte.
start_dialog
xdotool key alt+f Down
xdotool key Return
finish_dialog
[ "$(shown format)" = "2" ] || fail "format is $(shown format) after Alt+F, Down"
[ "$(shown width)" = "297,0" ] || fail "width is $(shown width)"
[ "$(shown font)" = "ROMAN" ] || fail "font changed"
echo "PASS"
