#!/usr/bin/env bash
# IMGDIR listing a D81 with a full directory (296 files of 10 blocks, 819,200 bytes)
# against a D64 with a full directory (144 files of 4 blocks, 174,848 bytes), run in
# pairs: the medians and the median of the pairs' ratios. Then the image's opens and
# reads under strace: one open and one read of the image of either kind.
# Usage: bench/imgdir_kinds_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-51}
source "$here/common.sh"
start_bench "$@"
imgdir=$build/imgdir/IMGDIR
"$build/bench/make_bench_data" full-d81 . disk.d81
"$build/bench/make_bench_data" full-directory . disk.d64

: >times.d64
: >times.d81
: >ratios
: >cpu.d64
: >cpu.d81
for ((i = 0; i < runs; i++)); do
  t0=$(now); "$imgdir" -q disk.d64 >d64.out; t1=$(now)
  "$imgdir" -q disk.d81 >d81.out; t2=$(now)
  echo $(((t1 - t0) / 1000)) >>times.d64
  echo $(((t2 - t1) / 1000)) >>times.d81
  awk -v a=$((t2 - t1)) -v b=$((t1 - t0)) 'BEGIN { printf "%.4f\n", a / b }' >>ratios
  cpu cpu.d64 "$imgdir" -q disk.d64
  cpu cpu.d81 "$imgdir" -q disk.d81
done
printf 'IMGDIR, a full D64 (%d lines): median %d us over %d runs (processor time %d us)\n' "$(wc -l <d64.out)" \
  "$(median <times.d64)" "$runs" "$(median <cpu.d64)"
printf 'IMGDIR, a full D81 (%d lines): median %d us, ratio %s (median of the pairs; processor time %d us)\n' \
  "$(wc -l <d81.out)" "$(median <times.d81)" "$(median <ratios)" "$(median <cpu.d81)"

echo
status=0
for image in disk.d64 disk.d81; do
  strace -f -o trace.txt "$imgdir" -q "$image" >/dev/null
  opens=$(image_opens trace.txt "$image")
  reads=$(image_reads trace.txt "$image")
  printf 'IMGDIR %s: image opened %d time(s), %d read(s)\n' "$image" "$opens" "$reads"
  if ((opens != 1 || reads != 1)); then status=1; fi
done
((status == 0)) && echo "one read of the image on either kind" || echo "MORE THAN ONE READ OF THE IMAGE"
exit "$status"
