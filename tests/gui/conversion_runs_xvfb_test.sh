#!/usr/bin/env bash
# End to end: the real dxfkrd-gui under an X server with a window manager,
# while it converts, as a person uses it:
#   (a) Alt+F4 during an F3 run over several large drawings ends the program
#       long before the run could have ended, leaving only KRD files that
#       were finished and no temporary file;
#   (b) SIGTERM during an F2 conversion: no temporary file, the settings
#       saved as at a close, the program ends as killed by SIGTERM;
#   (c) a typed 19-character source name converts that file, and a typed
#       40-character target name is written as typed; in the question
#       whether to replace it, Tab to "&Cancel" and Enter keeps it;
#   (d) an R13 drawing chosen with F2, the question answered with Enter,
#       gives the bytes of `dxfkrd convert --modern --units-from-settings` (the
#       settings' unit holds in the window; dates aside);
#   (e) Escape during a conversion stops it, leaves nothing behind, and F2
#       works at once afterwards.
# The large drawings are sized so that one takes at least a second to
# convert on this machine.
# Exits 77 (skipped) only when no X server can be started.
# Usage: conversion_runs_xvfb_test.sh DXFKRD_GUI DXFKRD SMALL.dxf R13.dxf
set -euo pipefail
gui=$1
cli=$2
small=$3
r13=$4

source "$(dirname "$0")/xvfb_session.sh"
# A step that fails without a word of its own (set -e) says where it was.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND exited with $?" >&2' ERR

settings=$work/DXF_KRD.NPZ
"$cli" settings --settings "$settings" reset >/dev/null

# A large drawing: a block of LINE entities repeated until one conversion
# takes a second or more.
python3 - "$work/block" <<'PY'
import sys
line = "0\nLINE\n8\n0\n10\n{0}.5\n20\n{1}.25\n11\n{1}.75\n21\n{0}.125\n"
with open(sys.argv[1], "w") as f:
    f.write("".join(line.format(i % 200, i % 170) for i in range(40000)))
PY
make_large() {
  local file=$1 copies=$2
  { printf '0\nSECTION\n2\nENTITIES\n'; for _ in $(seq "$copies"); do cat "$work/block"; done
    printf '0\nENDSEC\n0\nEOF\n'; } >"$file"
}
copies=8
for _ in 1 2 3 4 5 6; do
  make_large "$work/large.dxf" "$copies"
  start=$(date +%s%N)
  "$cli" convert --quiet --settings "$settings" "$work/large.dxf" "$work/large.krd"
  took_ms=$((($(date +%s%N) - start) / 1000000))
  [ "$took_ms" -ge 1000 ] && break
  copies=$((copies * 2))
done
rm -f "$work/large.krd"

# Starts the program on directory $1 and gives its window the focus.
start_gui() {
  "$gui" --settings "$settings" "$1" >"$work/gui.log" 2>&1 &
  gui_pid=$!
  main=$(timeout 20 xdotool search --sync --onlyvisible --name 'DXF-->KRD$' | head -1) || fail "no main window"
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  sleep 0.2
}
# Waits for the window titled $1 (it has the focus under the window manager).
wait_window() { timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null || fail "no window '$1'"; sleep 0.2; }
# F2 with a typed source and target name ("" keeps the proposed target).
convert_file() {
  xdotool key F2
  wait_window 'Select source file - DXF'
  xdotool type --delay 10 "$1"
  xdotool key Return
  wait_window 'Select target file - KRD'
  [ -z "$2" ] || xdotool type --delay 10 "$2"
  xdotool key Return
}
# Fails unless directory $1 holds exactly the names given after it.
holds_only() {
  local dir=$1
  shift
  local expected actual
  expected=$(printf '%s\n' "$@" | sort)
  actual=$(ls -A "$dir" | sort)
  [ "$actual" = "$expected" ] || fail "$dir holds: $(echo $actual)"
}
# Waits up to $1 seconds for the program to end; its exit status in rc.
wait_end() {
  rc=0
  timeout "$1" tail -s 0.05 --pid="$gui_pid" -f /dev/null || fail "the program did not end within $1 s"
  wait "$gui_pid" || rc=$?
  gui_pid=
}
# Compares two KRD files, the header's two date texts aside.
same_krd() {
  [ "$(stat -c %s "$1")" -eq "$(stat -c %s "$2")" ] || fail "$1 and $2 differ in size"
  local outside
  outside=$(cmp -l "$1" "$2" 2>/dev/null | awk '!(($1 >= 219 && $1 <= 282) || ($1 >= 347 && $1 <= 410))' | wc -l)
  [ "$outside" -eq 0 ] || fail "$1 differs from $2 outside the dates"
}

# (a) Alt+F4 during a directory run of five large drawings.
run=$work/a
mkdir "$run"
for n in 1 2 3 4 5; do ln "$work/large.dxf" "$run/d$n.dxf"; done
start_gui "$run"
xdotool key F3
wait_window 'Select source directory - DXF'
xdotool key Return
wait_window 'Select target directory - KRD'
xdotool key Return
sleep 0.5
closed=$(date +%s%N)
xdotool key --clearmodifiers alt+F4
wait_end 20
stop_ms=$((($(date +%s%N) - closed) / 1000000))
[ "$rc" -eq 0 ] || fail "(a) the program ended with $rc: $(cat "$work/gui.log")"
# Long before the run could have ended: before even one drawing could.
[ "$stop_ms" -lt "$took_ms" ] || fail "(a) the close took $stop_ms ms; a drawing takes $took_ms ms"
finished=()
for n in 1 2 3 4 5; do [ -e "$run/d$n.krd" ] && finished+=("d$n.krd"); done
holds_only "$run" d1.dxf d2.dxf d3.dxf d4.dxf d5.dxf "${finished[@]}"
[ "${#finished[@]}" -le 1 ] || fail "(a) ${#finished[@]} files were finished"
echo "(a) closed in $stop_ms ms; one drawing takes $took_ms ms"

# (b) SIGTERM during a single conversion; the settings are saved as at a
# close (here: made anew, since there was none).
run=$work/b
mkdir "$run"
ln "$work/large.dxf" "$run/plan.dxf"
rm -f "$settings"
start_gui "$run"
convert_file plan ""
# SIGTERM once the conversion is seen running (its temporary file is
# there), however fast the conversion and however busy the machine.
for _ in $(seq 500); do
  compgen -G "$run/*.dxfkrd-tmp" >/dev/null && break
  [ -e "$run/plan.krd" ] && fail "(b) the conversion ended before SIGTERM could be sent"
  sleep 0.02
done
kill -TERM "$gui_pid"
wait_end 20
[ "$rc" -eq 143 ] || fail "(b) the program ended with $rc, not as killed by SIGTERM"
holds_only "$run" plan.dxf
[ "$(stat -c %s "$settings" 2>/dev/null)" = 116 ] || fail "(b) the settings were not saved"
echo "(b) SIGTERM: status 143, nothing left, settings saved"

# (c) Long typed names; the target exists: Tab to "&Cancel" and Enter keeps
# it and leaves the selection open with the focus, Enter then gives
# "&Continue". (d) An R13 drawing after the question, in the same run.
run=$work/c
mkdir "$run"
cp "$small" "$run/ezdxf_line_example1.dxf"
cp "$r13" "$run/r13.dxf"
target=newtargetname_of_forty_characters_abcdef
echo old >"$run/$target.KRD"
start_gui "$run"
convert_file ezdxf_line_example1 "$target"
wait_window Message
xdotool key Tab Return
sleep 0.5
[ "$(cat "$run/$target.KRD")" = old ] || fail "(c) Tab to Cancel and Enter overwrote the target"
wait_window 'Select target file - KRD'
xdotool key Return
wait_window Message
xdotool key Return
for _ in $(seq 100); do [ "$(head -c 3 "$run/$target.KRD")" != old ] && break; sleep 0.1; done
"$cli" convert --quiet --settings "$settings" "$run/ezdxf_line_example1.dxf" "$work/c.krd"
same_krd "$run/$target.KRD" "$work/c.krd"
sleep 0.3
convert_file r13 ""
wait_window Message
xdotool key Return
for _ in $(seq 100); do [ -s "$run/r13.krd" ] && break; sleep 0.1; done
"$cli" convert --quiet --modern --units-from-settings --settings "$settings" "$run/r13.dxf" "$work/d.krd"
same_krd "$run/r13.krd" "$work/d.krd"
echo "(c) typed names kept; (d) the R13 drawing converted with the later rules"

# (e) Escape stops a conversion; the window stays and takes F2 at once.
sleep 0.3
ln "$work/large.dxf" "$run/large.dxf"
convert_file large ""
# Escape once the conversion is seen running (its temporary file is
# there), however busy the machine is.
for _ in $(seq 500); do
  compgen -G "$run/*.dxfkrd-tmp" >/dev/null && break
  [ -e "$run/large.krd" ] && fail "(e) the conversion ended before Escape could be pressed"
  sleep 0.02
done
xdotool key Escape
sleep 1
kill -0 "$gui_pid" 2>/dev/null || fail "(e) the program ended"
holds_only "$run" ezdxf_line_example1.dxf "$target.KRD" r13.dxf r13.krd large.dxf
xdotool key F2
wait_window 'Select source file - DXF'
xdotool key Escape
sleep 0.3
xdotool key --clearmodifiers alt+F4
wait_end 20
[ "$rc" -eq 0 ] || fail "(e) the program ended with $rc"
echo "PASS"
