#!/usr/bin/env bash
# How far this machine itself lets N independent programs run side by side:
# the time of N copies started at once, for a loop that works in registers
# only and for `dxfkrd convert` of one drawing into a tmpfs (no disk), and
# the throughput against one copy (N x time of one / time of N). This is the
# ceiling of any `convert-dir --jobs N` speed-up here. A benchmark, not a
# test: it is not run by CI.
#
# Usage: bench/machine_scaling.sh [DRAWING] [COUNTS]
#        (defaults: /tmp/dxfkrd-bench/drawing-100M.dxf, "1 2 4 8 $(nproc)")
# Needs a built build-release/bin/dxfkrd (scripts/bench --build-only) and g++.
set -euo pipefail
cd "$(dirname "$0")/.."
drawing=${1:-/tmp/dxfkrd-bench/drawing-100M.dxf}
counts=${2:-"1 2 4 8 $(nproc)"}
program=$PWD/build-release/bin/dxfkrd
[ -x "$program" ] || { echo "bench: build first (scripts/bench --build-only)" >&2; exit 2; }
[ -f "$drawing" ] || { echo "bench: no drawing $drawing (bench/compare makes it)" >&2; exit 2; }

work=$(mktemp -d)
out=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$work" "$out"' EXIT

# Integer work that touches no memory beyond one cache line.
cat > "$work/loop.cpp" <<'CPP'
#include <cstdio>
int main() {
  volatile unsigned long x = 1;
  for (unsigned long i = 0; i < 600000000UL; ++i) x = x * 6364136223846793005UL + 1442695040888963407UL;
  std::printf("%lu\n", x & 1);
}
CPP
g++ -O2 -o "$work/loop" "$work/loop.cpp"
"$program" settings --settings "$work/settings.npz" reset
cat "$drawing" > /dev/null

# Seconds for N copies of a command started together (the best of three).
side_by_side() {
  local n=$1
  shift
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    for ((i = 0; i < n; i++)); do "$@" "$i" > /dev/null 2>&1 & done
    wait
    end=$(date +%s.%N)
    best=$(python3 -c "import sys; t=$end-$start; b='$best'; print(min(t, float(b)) if b else t)")
  done
  echo "$best"
}

loop_copy() { "$work/loop"; }
convert_copy() { "$program" convert --quiet --settings "$work/settings.npz" "$drawing" "$out/copy$1.krd"; }

echo "bench: $(nproc) CPUs; drawing $drawing ($(stat -c %s "$drawing") bytes)" >&2
printf '| N | register loop s | throughput | convert to tmpfs s | throughput |\n|---:|---:|---:|---:|---:|\n'
one_loop="" one_convert=""
for n in $counts; do
  t_loop=$(side_by_side "$n" loop_copy)
  t_convert=$(side_by_side "$n" convert_copy)
  one_loop=${one_loop:-$t_loop}
  one_convert=${one_convert:-$t_convert}
  python3 -c "
n, a, b, a1, b1 = $n, $t_loop, $t_convert, $one_loop, $one_convert
print(f'| {n} | {a:.3f} | {n * a1 / a:.2f} | {b:.3f} | {n * b1 / b:.2f} |')"
done
