#!/usr/bin/env bash
# IMGCHECK drawing the block map against the check alone, on a full directory (a D81:
# 296 files of 10 blocks, 3,200 cells; a D64: 144 files of 4 blocks): the check, the check with --map (its text to
# a file) and the check with --svg, run side by side in triples, as the medians of
# the pairs' ratios (target at most 2 each). Then the image's opens and reads under
# strace: one open and one read of the image whatever is drawn, so the map costs no
# second read.
# Usage: bench/imgcheck_map_bench.sh BUILD_DIR [RUNS] [d81|d64]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-31}
kind=${3:-d81}
source "$here/common.sh"
start_bench "$@"
imgcheck=$build/imgcheck/IMGCHECK
if [[ $kind == d81 ]]; then
  "$build/bench/make_bench_data" full-d81 . disk.d81
else
  "$build/bench/make_bench_data" full-directory . disk.d64
fi

: >times.check
: >times.map
: >times.svg
: >ratios.map
: >ratios.svg
: >cpu.check
: >cpu.map
: >cpu.svg
for ((i = 0; i < runs; i++)); do
  rm -f map.svg
  t0=$(now); "$imgcheck" -q disk.$kind >check.out || true; t1=$(now)
  "$imgcheck" -q --map disk.$kind >map.out || true; t2=$(now)
  "$imgcheck" -q --svg map.svg disk.$kind >svg.out || true; t3=$(now)
  echo $(((t1 - t0) / 1000)) >>times.check
  echo $(((t2 - t1) / 1000)) >>times.map
  echo $(((t3 - t2) / 1000)) >>times.svg
  awk -v a=$((t2 - t1)) -v b=$((t1 - t0)) 'BEGIN { printf "%.4f\n", a / b }' >>ratios.map
  awk -v a=$((t3 - t2)) -v b=$((t1 - t0)) 'BEGIN { printf "%.4f\n", a / b }' >>ratios.svg
  cpu cpu.check "$imgcheck" -q disk.$kind
  cpu cpu.map "$imgcheck" -q --map disk.$kind
  rm -f cpu.svg.out
  cpu cpu.svg "$imgcheck" -q --svg cpu.svg.out disk.$kind
done
cells=$(grep -c '<title>[0-9]' map.svg)
printf 'IMGCHECK, %s cells: check alone median %d us over %d runs (processor time %d us)\n' "$cells" \
  "$(median <times.check)" "$runs" "$(median <cpu.check)"
printf '  --map: median %d us, ratio %s (median of the pairs; processor time %d us)\n' "$(median <times.map)" \
  "$(median <ratios.map)" "$(median <cpu.map)"
printf '  --svg: median %d us, ratio %s (median of the pairs; processor time %d us; %s bytes)\n' \
  "$(median <times.svg)" "$(median <ratios.svg)" "$(median <cpu.svg)" "$(stat -c %s map.svg)"

echo
status=0
for words in "-q disk.$kind" "-q --map disk.$kind" "-q --svg again.svg disk.$kind"; do
  rm -f again.svg
  # shellcheck disable=SC2086
  strace -f -o trace.txt "$imgcheck" $words >/dev/null || true
  opens=$(image_opens trace.txt "disk.$kind")
  reads=$(image_reads trace.txt "disk.$kind")
  printf '%-28s image opened %d time(s), %d read(s)\n' "IMGCHECK $words:" "$opens" "$reads"
  if ((opens != 1 || reads != 1)); then status=1; fi
done
((status == 0)) && echo "the map costs no second read of the image" || echo "A SECOND READ OF THE IMAGE"
exit "$status"
