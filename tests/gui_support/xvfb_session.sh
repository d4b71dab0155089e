# Sourced by the end-to-end tests of the desktop program: starts an X
# server (Xvfb) with a window manager (openbox), so that windows get the
# focus as on a desktop, in a fresh HOME under $work; cleans up on exit.
# Exits 77 (skipped) only when the tools are missing or no X server can be
# started. Sets: work, DISPLAY, HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR;
# gui_pid is the program under test, killed on exit when set.
# Functions: fail MESSAGE, activate WINDOW, wait_window TITLE (prints the
# window id), wait_gui_exit (the program's exit status into gui_rc).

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
  chmod -R u+rwx "$work" 2>/dev/null || true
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

fail() { echo "FAIL: $*" >&2; exit 1; }

activate() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
}

wait_window() {
  local window
  window=$(timeout 20 xdotool search --sync --name "$1" | head -1) || fail "no window $1"
  echo "$window"
}

wait_gui_exit() {
  gui_rc=0
  timeout 20 tail --pid="$gui_pid" -f /dev/null || fail "the program did not end"
  wait "$gui_pid" || gui_rc=$?
  gui_pid=
}
