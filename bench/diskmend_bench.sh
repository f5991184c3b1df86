#!/usr/bin/env bash
# diskmend on a full Zipcode disk of raw records (the largest part files there are):
# wall time against `cat` of the same four part files into one file, run in pairs
# side by side, as the median of the pairs' ratios; then its system calls by kind
# against the floor: the test of the standard streams, one read per buffer of each
# part file, 35 image writes, the console writes, and the opens, read-only tests,
# header positionings and closes of the files, the stat of the existing image and of
# the four part files that makes sure the image is none of them, the open and close
# of each part file before the image is touched (with its read-only test), and the
# image's lock, taken before it is emptied (flock, ftruncate), and the stat that makes
# sure the image is no device.
# Usage: bench/diskmend_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-31}
source "$here/common.sh"
start_bench "$@"
"$build/bench/make_bench_data" raw-zipcode . RAW
diskmend=$build/diskmend/diskmend

: >times.tool
: >times.cat
: >ratios
for ((i = 0; i < runs; i++)); do
  t0=$(now); "$diskmend" RAW out >/dev/null; t1=$(now)
  cat 1\!RAW 2\!RAW 3\!RAW 4\!RAW >cat.out; t2=$(now)
  echo $(((t1 - t0) / 1000)) >>times.tool
  echo $(((t2 - t1) / 1000)) >>times.cat
  awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN { printf "%.4f\n", a / b }' >>ratios
done
printf 'diskmend: median %d us over %d runs\ncat:      median %d us\nratio:    %s (median of the pairs)\n' \
  "$(median <times.tool)" "$runs" "$(median <times.cat)" "$(median <ratios)"

strace -f -o trace.txt "$diskmend" RAW out >console.out
console_writes=$((($(stat -c %s console.out) + 127) / 128))
echo
compare_syscalls trace.txt \
  "fcntl 3" "rt_sigaction 4" "ioctl 1" "newfstatat 15" "openat 9" "lseek 4" "read 4" \
  "flock 1" "ftruncate 1" "write $((35 + console_writes))" "close 9" "exit_group 1"
