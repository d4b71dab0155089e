#!/usr/bin/env bash
# Speed-up of `dxfkrd convert-dir --jobs N` over `--jobs 1` on a directory of
# generated drawings, and a check that both write the same KRD files (the
# two header texts with the clock time aside). A benchmark, not a test: it
# is not run by CI.
#
# Usage: bench/convert_dir_bench.sh [FILES] [ENTITIES_PER_FILE] [JOBS]
#        (defaults: 200 files, 20000 entities each, 8 jobs)
# Needs a built build/bin/dxfkrd (scripts/build). Uses hyperfine when it is
# installed, else the best of three runs timed by the shell.
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-200}
entities=${2:-20000}
jobs=${3:-8}
program=$PWD/build/bin/dxfkrd
[ -x "$program" ] || { echo "bench: build first (scripts/build)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"

# Drawing i: lines, circles, arcs and texts on layer 0 with coordinates that
# differ from drawing to drawing.
for ((i = 0; i < files; i++)); do
  awk -v n="$entities" -v seed="$i" 'BEGIN {
    srand(seed + 1)
    print "0\nSECTION\n2\nENTITIES"
    for (k = 0; k < n; k++) {
      x = sprintf("%.6f", rand() * 400); y = sprintf("%.6f", rand() * 280)
      kind = k % 4
      if (kind == 0) printf "0\nLINE\n8\n0\n10\n%s\n20\n%s\n11\n%.6f\n21\n%.6f\n", x, y, x + 10, y + 5
      else if (kind == 1) printf "0\nCIRCLE\n8\n0\n10\n%s\n20\n%s\n40\n%.4f\n", x, y, 1 + rand() * 20
      else if (kind == 2) printf "0\nARC\n8\n0\n10\n%s\n20\n%s\n40\n5.0\n50\n%.2f\n51\n%.2f\n", x, y, rand() * 180, 180 + rand() * 180
      else printf "0\nTEXT\n8\n0\n10\n%s\n20\n%s\n40\n2.5\n1\nText %d of drawing %d\n", x, y, k, seed
    }
    print "0\nENDSEC\n0\nEOF"
  }' > "$(printf '%s/src/plan%03d.dxf' "$work" "$i")" &
  if (((i + 1) % $(nproc) == 0)); then wait; fi
done
wait
settings=$work/settings.npz
"$program" settings --settings "$settings" reset
echo "bench: $files drawings, $(du -sh "$work/src" | cut -f1) of DXF, $(nproc) cores" >&2

run() { "$program" convert-dir --quiet --keep-going --settings "$settings" --jobs "$1" "$work/src" "$work/out$1" > /dev/null 2>&1 || true; }

if command -v hyperfine > /dev/null; then
  hyperfine --warmup 1 --runs 5 --export-json "$work/times.json" \
    "$program convert-dir --quiet --keep-going --settings $settings --jobs 1 $work/src $work/out1" \
    "$program convert-dir --quiet --keep-going --settings $settings --jobs $jobs $work/src $work/out$jobs" >&2 || true
  python3 - "$work/times.json" "$jobs" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
one, many = runs[0]["median"], runs[1]["median"]
print(f"jobs 1: {one:.3f} s, jobs {sys.argv[2]}: {many:.3f} s, speed-up {one / many:.2f}")
PY
else
  best() {
    local best=""
    for _ in 1 2 3; do
      local start end
      start=$(date +%s.%N); run "$1"; end=$(date +%s.%N)
      best=$(echo "$start $end $best" | awk '{ t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3 }')
    done
    echo "$best"
  }
  one=$(best 1)
  many=$(best "$jobs")
  echo "$one $many $jobs" | awk '{ printf "jobs 1: %.3f s, jobs %d: %.3f s, speed-up %.2f\n", $1, $3, $2, $1 / $2 }'
fi

# The same files: compare without the clock-time texts at offsets 218 and 346.
run 1
run "$jobs"
strip() { python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); b[218:282] = b"-" * 64; b[346:410] = b"-" * 64; sys.stdout.buffer.write(b)' "$1"; }
differ=0
for f in "$work"/out1/*.krd; do
  name=$(basename "$f")
  if ! cmp -s <(strip "$f") <(strip "$work/out$jobs/$name"); then differ=$((differ + 1)); fi
done
count1=$(ls "$work/out1" | wc -l)
countN=$(ls "$work/out$jobs" | wc -l)
echo "files: jobs 1 wrote $count1, jobs $jobs wrote $countN, $differ differ"
[ "$count1" -eq "$countN" ] && [ "$differ" -eq 0 ]
