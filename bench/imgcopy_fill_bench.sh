#!/usr/bin/env bash
# IMGCOPY filling a blank image with the 130 host files of IMGPUT's fill benchmark
# (1,000 bytes each, 4 blocks), against IMGPUT on the same files: median wall times,
# and IMGCOPY's system calls by kind against the number its steps need.
#   once a run: the target opened, locked and read in one read (openat, newfstatat,
#     flock, read, and the mmap and munmap of its buffer), its close; the search
#     (getdents64 into a buffer on the stack)
#   per file: the search's look at its size, the two looks that it is not the target
#     (newfstatat), the source opened for reading, locked and read in one read, and
#     closed (openat, newfstatat, flock, read, close); then one write per block, one of
#     the map and one of the entry (pwrite64), synced to the medium three times: after
#     the blocks, after the map, after the entry (fdatasync)
#   per directory sector that comes into use: one more write among the blocks, the new
#     sector with the entry; the entry's write is then the link to it
# Usage: bench/imgcopy_fill_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-11}
source "$here/common.sh"
start_bench "$@"
imgput=$build/imgput/IMGPUT
imgcopy=$build/imgcopy/IMGCOPY
"$build/bench/make_bench_data" blank . BLANK.D64
"$build/bench/make_bench_data" host-files . 130 1000

: >times_put
: >times_copy
for ((i = 0; i < runs; i++)); do
  cp BLANK.D64 DISK.D64
  t0=$(now); "$imgput" DISK.D64 '*.PRG' >/dev/null; t1=$(now)
  echo $(((t1 - t0) / 1000)) >>times_put
  cp BLANK.D64 DISK.D64
  t0=$(now); "$imgcopy" DISK.D64 '*.PRG' >/dev/null; t1=$(now)
  echo $(((t1 - t0) / 1000)) >>times_copy
done
printf '130 files of 1,000 bytes into a blank image, median over %d runs: IMGPUT %d us, IMGCOPY %d us\n\n' \
  "$runs" "$(median <times_put)" "$(median <times_copy)"

cp BLANK.D64 DISK.D64
strace -f -o trace.txt "$imgcopy" DISK.D64 '*.PRG' >console.out
files=130
blocks=$((files * 4))
new_dir_sectors=$(((files - 1) / 8))
writes=$((blocks + 2 * files + new_dir_sectors))
console=$((($(stat -c %s console.out) + 127) / 128))
compare_syscalls trace.txt \
  "fcntl 3" "rt_sigaction 4" "ioctl 1" "exit_group 1" "getdents64 2" "mmap 1" "munmap 1" \
  "openat $((1 + files + 1))" \
  "newfstatat $((4 * files + 1))" \
  "flock $((1 + files))" \
  "read $((1 + files))" \
  "pwrite64 $writes" \
  "fdatasync $((3 * files))" \
  "write $console" \
  "close $((1 + files + 1))"
all=$(grep -c -E '^[0-9]+ +[a-z_0-9]+\(' trace.txt)
echo "system calls of the whole run, start-up included: $all, $(awk -v a="$all" -v b="$blocks" 'BEGIN { printf "%.1f", a / b }') per block written"
