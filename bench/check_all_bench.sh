#!/usr/bin/env bash
# imgcheck-all on a tree of IMAGES disks of typical contents (100 folders), once on one
# core (-j 1) and once on every core: wall time and images per second; then IMGDIR and
# IMGCHECK with and without --json on a D81 holding 296 files (the longest listing),
# the median of 21 runs each, and the length of its JSON lines.
# Usage: bench/check_all_bench.sh BUILD_DIR [IMAGES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
images=${2:-2000}
source "$here/common.sh"
start_bench "$@"
export PATH="$build/imgcheck:$build/imgdir:$PATH"
"$build/bench/make_bench_data" typical . typical.d64
for ((i = 0; i < images; i++)); do
  folder=tree/f$((i % 100))
  mkdir -p "$folder"
  cp typical.d64 "$folder/DISK$i.d64"
done
cores=$(nproc)
for jobs in 1 "$cores"; do
  t0=$(now)
  "$here/../scripts/imgcheck-all" -j "$jobs" tree >checks.jsonl
  t1=$(now)
  [[ $(wc -l <checks.jsonl) -eq $images ]] || { echo "not one line per image"; exit 1; }
  awk -v n="$images" -v t=$((t1 - t0)) -v j="$jobs" \
    'BEGIN { printf "%d images with -j %d: %.2f s, %.0f images per second\n", n, j, t / 1e9, n / (t / 1e9) }'
done

"$build/bench/make_bench_data" full-d81 . full.d81
for run in "IMGDIR -q" "IMGDIR --json" "IMGCHECK -q" "IMGCHECK --json"; do
  : >times
  for ((i = 0; i < 21; i++)); do
    t0=$(now)
    $run full.d81 >out.txt
    t1=$(now)
    echo $(((t1 - t0) / 1000)) >>times
  done
  printf '%-16s on a D81 of 296 files: %5d us, %7d bytes of output\n' "$run" "$(median <times)" "$(wc -c <out.txt)"
done
