#!/usr/bin/env bash
# IMGPUT filling a blank image with 130 host files of 1,000 bytes (4 blocks each, 3 of
# them full): median wall time, and the system calls by kind against the number the
# copy steps need. No part of the image is kept in memory, so every sector transfer
# opens the image, moves 256 bytes at the sector's offset (pread64, pwrite64) and
# closes it (with a read-only test, newfstatat, after each open).
#   per file: BlocksFree, FindFreeBlock and the two reads of StoreDirEntry (4 read
#     transfers), the two writes of StoreDirEntry, FindFreeDirSlot (one open for the
#     search, one pread64 per directory sector examined), the host file (open,
#     newfstatat, close, and a newfstatat when the search found it)
#   per directory sector that comes into use after the first (an entry in its slot
#     0): one read and one write transfer of the BAM, which marks it in use
#   per block: one read of the host file; FindFreeBlock, AllocateBlock (a read, then a
#     write transfer inside it) and, for a full block, FindFreeBlock for the link;
#     WriteSector of the block
# Usage: bench/imgput_fill_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-11}
source "$here/common.sh"
start_bench "$@"
imgput=$build/imgput/IMGPUT
"$build/bench/make_bench_data" blank . BLANK.D64
"$build/bench/make_bench_data" host-files . 130 1000

: >times
for ((i = 0; i < runs; i++)); do
  cp BLANK.D64 DISK.D64
  t0=$(now); "$imgput" DISK.D64 '*.PRG' >/dev/null; t1=$(now)
  echo $(((t1 - t0) / 1000)) >>times
done
printf 'IMGPUT, 130 files of 1,000 bytes into a blank image: median %d us over %d runs\n\n' "$(median <times)" "$runs"

cp BLANK.D64 DISK.D64
strace -f -o trace.txt "$imgput" DISK.D64 '*.PRG' >console.out
files=130
full=3
last=1
dir_reads=0
for ((k = 0; k < files; k++)); do dir_reads=$((dir_reads + k / 8 + 1)); done
new_dir_sectors=$(((files - 1) / 8))               # sectors 4, 7, ... that come into use
reads=$((1 + files * (4 + full * 3 + last * 2) + new_dir_sectors))  # the report's BlocksFree included
writes=$((files * (2 + (full + last) * 2) + new_dir_sectors))
transfers=$((reads + writes))
console=$((($(stat -c %s console.out) + 127) / 128))
# Once a run: the image's lock (openat, flock, close) and the test of its first bytes
# on the lock's descriptor for a G64 image (pread64), and the one read of the whole
# image before the first block is chosen, whose chains no block may be taken from
# (openat, newfstatat, read, close, and its buffer's mmap and munmap).
compare_syscalls trace.txt \
  "fcntl 3" "rt_sigaction 4" "ioctl 1" "exit_group 1" "getdents64 4" "flock 1" "mmap 1" "munmap 1" \
  "openat $((transfers + 2 * files + 2 + 2))" \
  "newfstatat $((transfers + 3 * files + 2))" \
  "pread64 $((reads + dir_reads + 1))" \
  "pwrite64 $writes" \
  "read $((files * (full + last) + 1))" \
  "write $console" \
  "close $((transfers + 2 * files + 2 + 2))"
blocks=$((files * (full + last)))
all=$(grep -c -E '^[0-9]+ +[a-z_0-9]+\(' trace.txt)
echo "(per file: $((transfers / files)) sector transfers; $transfers in all for $blocks blocks)"
echo "system calls of the whole run, start-up included: $all, $(awk -v a="$all" -v b="$blocks" 'BEGIN { printf "%.1f", a / b }') per block written"
