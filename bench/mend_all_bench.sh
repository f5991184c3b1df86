#!/usr/bin/env bash
# diskmend-all on a tree of SETS Zipcode disks of typical contents (100 folders), once
# on one core (-j 1) and once on every core: wall time and sets per second.
# Usage: bench/mend_all_bench.sh BUILD_DIR [SETS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sets=${2:-1000}
source "$here/common.sh"
start_bench "$@"
export PATH="$build/diskmend:$build/diskzip:$PATH"
"$build/bench/make_bench_data" typical . typical.d64
diskzip -q typical.d64 SET >/dev/null
for ((i = 0; i < sets; i++)); do
  folder=tree/f$((i % 100))
  mkdir -p "$folder"
  for part in 1 2 3 4; do cp "$part!SET" "$folder/$part!DISK$i"; done
done
cores=$(nproc)
for jobs in 1 "$cores"; do
  find tree -name '*.D64' -delete
  t0=$(now)
  "$here/../scripts/diskmend-all" -j "$jobs" tree
  t1=$(now)
  awk -v n="$sets" -v t=$((t1 - t0)) -v j="$jobs" \
    'BEGIN { printf "%d sets with -j %d: %.2f s, %.0f sets per second\n", n, j, t / 1e9, n / (t / 1e9) }'
done
