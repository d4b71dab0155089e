# The X session of the end-to-end tests, sourced by them: an Xvfb server
# on a display number it picks itself, the openbox window manager, a
# private HOME and runtime directory in $work, and helpers to wait for a
# window and give it the focus. Exits 77 (skipped) only when no X server
# can be started; everything started here ends with the test.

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

fail() { echo "FAIL: $*"; exit 1; }

# Waits for a window whose title is exactly title, gives it the focus and
# prints its id.
focus_window() {
  local id
  id=$(timeout 20 xdotool search --sync --name "^$1\$" | head -1) || fail "no window '$1'"
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  sleep 0.3
  echo "$id"
}

# Waits until the program started as gui_pid ends; fails on a non-zero
# status, showing its output from $work/gui.log.
finish_program() {
  local rc=0
  timeout 20 tail -s 0.05 --pid="$gui_pid" -f /dev/null || fail "the program did not end"
  wait "$gui_pid" || rc=$?
  gui_pid=
  [ "$rc" -eq 0 ] || { cat "$work/gui.log"; fail "dxfkrd-gui ended with $rc"; }
}
