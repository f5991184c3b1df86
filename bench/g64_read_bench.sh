#!/usr/bin/env bash
# IMGDIR on a G64 image against IMGDIR on the D64 image of the same disk (a full disk
# of typical contents, converted by IMGCONV): wall time run in pairs side by side, as
# the median of the pairs' ratios (target at most 2: all 35 tracks decoded against one
# read of the D64); then IMGCHECK the same way, which also reads every sector.
# Usage: bench/g64_read_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-31}
source "$here/common.sh"
start_bench "$@"
"$build/bench/make_bench_data" typical . disk.d64
"$build/imgconv/IMGCONV" -q disk.d64 disk.g64 >/dev/null

for tool in IMGDIR IMGCHECK; do
  binary=$build/$(echo "$tool" | tr A-Z a-z)/$tool
  : >times.g64
  : >times.d64
  : >ratios
  for ((i = 0; i < runs; i++)); do
    t0=$(now); "$binary" -q disk.g64 >/dev/null || true; t1=$(now)
    "$binary" -q disk.d64 >/dev/null || true; t2=$(now)
    echo $(((t1 - t0) / 1000)) >>times.g64
    echo $(((t2 - t1) / 1000)) >>times.d64
    awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN { printf "%.4f\n", a / b }' >>ratios
  done
  printf '%s: G64 median %d us, D64 median %d us over %d runs, ratio %s (median of the pairs)\n' \
    "$tool" "$(median <times.g64)" "$(median <times.d64)" "$runs" "$(median <ratios)"
done
