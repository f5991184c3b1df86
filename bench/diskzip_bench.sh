#!/usr/bin/env bash
# diskzip on a full image of typical contents against `cat` of the image into one
# file, run in pairs side by side, as the median of the pairs' ratios (target at most
# 1.2); then its system calls by kind against the floor: the test of the standard
# streams, the signal handlers, the terminal test, the four part files tested for
# (newfstatat each), the image opened for reading, locked for reading and read in one
# read into a buffer (openat, newfstatat, flock, read, close, mmap), each part file
# created exclusively under a name of its own, written in one write, put on the medium
# and closed, then moved to its name without replacing, the folder opened, put on the
# medium and closed, the console output, the buffer freed at the end, and one growth
# of the heap: the four parts are held at once, since none goes into place before all
# are written.
# Usage: bench/diskzip_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-31}
source "$here/common.sh"
start_bench "$@"
"$build/bench/make_bench_data" typical . typical.d64
diskzip=$build/diskzip/diskzip

: >times.tool
: >times.cat
: >ratios
for ((i = 0; i < runs; i++)); do
  rm -f [1-4]\!TYP
  t0=$(now); "$diskzip" typical.d64 TYP >/dev/null; t1=$(now)
  cat typical.d64 >cat.out; t2=$(now)
  echo $(((t1 - t0) / 1000)) >>times.tool
  echo $(((t2 - t1) / 1000)) >>times.cat
  awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN { printf "%.4f\n", a / b }' >>ratios
done
printf 'diskzip: median %d us over %d runs\ncat:     median %d us\nratio:   %s (median of the pairs)\n' \
  "$(median <times.tool)" "$runs" "$(median <times.cat)" "$(median <ratios)"
printf 'part files: %s bytes in all, for an image of 174848\n' "$(cat [1-4]\!TYP | wc -c)"

rm -f [1-4]\!TYP
strace -f -o trace.txt "$diskzip" typical.d64 TYP >console.out
console=$((($(stat -c %s console.out) + 127) / 128))
echo
compare_syscalls trace.txt \
  "fcntl 3" "rt_sigaction 4" "ioctl 1" "newfstatat 5" "openat 6" "brk 1" "flock 1" "read 1" "mmap 1" "munmap 1" \
  "write $((4 + console))" "fdatasync 4" "renameat2 4" "fsync 1" "close 6" "exit_group 1"
