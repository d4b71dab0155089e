#!/usr/bin/env bash
# The real dxfkrd-gui under an X server with a window manager, as a person
# uses it: F2, the source name typed, Enter, Enter on the proposed target.
# The KRD file that appears is byte for byte the one `dxfkrd convert`
# writes, the header's two date texts aside. A second start while the first
# runs ends at once with status 0 and opens no second window; Alt+F4 then
# ends the program with 0.
#
# Usage: main_window_xvfb_test.sh DXFKRD_GUI DXFKRD DRAWING.dxf
# Exits 77 (skipped) when the X server or the tools are missing.
set -euo pipefail
gui=$1
cli=$2
drawing=$3

for tool in Xvfb xdotool openbox cmp; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

window_named() { xdotool search --onlyvisible --name "$1"; }

mkdir -p "$work/drawings" "$work/config"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
cp "$drawing" "$work/drawings/plan.dxf"
settings=$work/settings.npz
"$cli" settings --settings "$settings" reset >/dev/null 2>&1 || "$cli" settings --settings "$settings" reset

# An X server on a free display, and a window manager that gives the focus.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "the X server did not start"
export DISPLAY=:$(cat "$work/display")
openbox >/dev/null 2>&1 &
pids+=($!)
wait_for 10 xdotool getdisplaygeometry || fail "the X server does not answer"
sleep 0.5

"$gui" --settings "$settings" "$work/drawings" >"$work/gui.out" 2>"$work/gui.err" &
gui_pid=$!
pids+=("$gui_pid")
wait_for 20 window_named 'DXF-->KRD' || fail "no main window"
main=$(window_named 'DXF-->KRD' | head -n 1)
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"

# A second start while the first runs: ends at once with 0, no new window.
status=0
timeout 20 "$gui" "$work/drawings" >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second start ended with $status"
[ "$(window_named 'DXF-->KRD' | wc -l)" -eq 1 ] || fail "a second main window appeared"

xdotool key --clearmodifiers F2
wait_for 20 window_named 'Select source file - DXF' || fail "no source selection after F2"
sleep 0.3
xdotool type --delay 30 plan.dxf
xdotool key Return
wait_for 20 window_named 'Select target file - KRD' || fail "no target selection"
sleep 0.3
xdotool key Return

target=$work/drawings/plan.krd
wait_for 30 test -s "$target" || fail "no KRD file appeared: $(ls "$work/drawings")"
"$cli" convert --quiet --settings "$settings" "$work/drawings/plan.dxf" "$work/cli.krd"

# Offsets (1-based, as cmp counts) of the creation and last edition texts.
differences=$(cmp -l "$target" "$work/cli.krd" 2>&1 || true)
[ "$(stat -c %s "$target")" -eq "$(stat -c %s "$work/cli.krd")" ] || fail "the KRD files differ in size"
outside=$(echo "$differences" | awk 'NF == 3 && !(($1 >= 219 && $1 <= 282) || ($1 >= 347 && $1 <= 410))' | wc -l)
[ "$outside" -eq 0 ] || fail "the KRD files differ outside the date texts: $(echo "$differences" | head -n 5)"

# Alt+F4 closes the window; the program ends with 0 and saves its settings.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
wait_for 20 bash -c "! kill -0 $gui_pid" || fail "the program did not end after Alt+F4"
status=0
wait "$gui_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status: $(cat "$work/gui.err")"
echo "ok: F2 converted plan.dxf as the command line does; a second start ended with 0"
