#!/usr/bin/env bash
# IMGCOPY filling blank images with host files of 1,000 bytes (4 blocks each): 130 into
# a blank D64 and 100 into a blank D81, each against a plain copy of the filled image's
# bytes followed by one sync (dd conv=fdatasync), run in pairs: medians and the median
# ratio of the pairs (target at most 1.5); IMGPUT on the D64's files beside it. Then
# IMGCOPY's system calls by kind against the number its steps need:
#   once a run: the target opened, looked at, locked and read in one read (openat,
#     newfstatat, flock, read, and the mmap and munmap of its buffer), its close; the
#     search (the folder opened, getdents64 into a buffer on the stack until it gives
#     no more, closed): the listing tells a regular file, so no match needs a look
#   per file: the source opened for reading, looked at on its open descriptor (its
#     length, that it is no folder, and which file it is, so that the target by any
#     name is refused), read in one read and closed (openat, newfstatat, read,
#     close); a file too short to hold a disk's header is no image another run
#     changes in place, so it takes no lock
#   once a run, the writes in one order and two groups, each synced once (fdatasync):
#     the blocks and the new directory sectors (one pwrite64 for each run of sectors
#     next to each other on the image) and the map (one write per map sector
#     changed), then the entries (one write: the first directory sector, with the link
#     to the new ones)
# Usage: bench/imgcopy_fill_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-11}
source "$here/common.sh"
start_bench "$@"
imgput=$build/imgput/IMGPUT
imgcopy=$build/imgcopy/IMGCOPY
"$build/bench/make_bench_data" blank . BLANK.D64
"$build/bench/make_bench_data" blank-d81 . BLANK.D81
mkdir D64 D81
"$build/bench/make_bench_data" host-files D64 130 1000
"$build/bench/make_bench_data" host-files D81 100 1000

# fill KIND FILES: median IMGCOPY and copy times and the median ratio of the pairs.
fill() {
  local kind=$1 files=$2
  : >"times_copy_$kind"
  : >"times_plain_$kind"
  : >"ratios_$kind"
  for ((i = 0; i < runs; i++)); do
    cp "BLANK.$kind" "DISK.$kind"
    t0=$(now); "$imgcopy" "DISK.$kind" "$kind/*.PRG" >/dev/null; t1=$(now)
    dd if="DISK.$kind" of="PLAIN.$kind" bs=1M conv=fdatasync status=none; t2=$(now)
    echo $(((t1 - t0) / 1000)) >>"times_copy_$kind"
    echo $(((t2 - t1) / 1000)) >>"times_plain_$kind"
    awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN { printf "%.3f\n", a / b }' >>"ratios_$kind"
  done
  printf '%d files of 1,000 bytes into a blank %s, median over %d pairs: IMGCOPY %d us, copy and sync %d us, ratio %s\n' \
    "$files" "$kind" "$runs" "$(median <"times_copy_$kind")" "$(median <"times_plain_$kind")" \
    "$(median <"ratios_$kind")"
}
fill D64 130
fill D81 100

: >times_put
for ((i = 0; i < runs; i++)); do
  cp BLANK.D64 DISK.D64
  t0=$(now); "$imgput" DISK.D64 'D64/*.PRG' >/dev/null; t1=$(now)
  echo $(((t1 - t0) / 1000)) >>times_put
done
printf 'IMGPUT on the D64 files (no sync at all): median %d us\n\n' "$(median <times_put)"

# trace KIND FILES BLOCK_WRITES MAP_WRITES
trace() {
  local kind=$1 files=$2 block_writes=$3 map_writes=$4
  cp "BLANK.$kind" "DISK.$kind"
  strace -f -o "trace_$kind.txt" "$imgcopy" "DISK.$kind" "$kind/*.PRG" >console.out
  local blocks=$((files * 4))
  local console=$((($(stat -c %s console.out) + 127) / 128))
  echo "$kind:"
  compare_syscalls "trace_$kind.txt" \
    "fcntl 3" "rt_sigaction 4" "ioctl 1" "exit_group 1" "getdents64 2" "mmap 1" "munmap 1" \
    "openat $((1 + files + 1))" \
    "newfstatat $((files + 1))" \
    "flock 1" \
    "read $((1 + files))" \
    "pwrite64 $((block_writes + map_writes + 1))" \
    "fdatasync 2" \
    "write $console" \
    "close $((1 + files + 1))"
  local all
  all=$(grep -c -E '^[0-9]+ +[a-z_0-9]+\(' "trace_$kind.txt")
  echo "system calls of the whole run, start-up included: $all, $(awk -v a="$all" -v b="$blocks" 'BEGIN { printf "%.1f", a / b }') per block written"
  echo
}
# A D64's 520 blocks fill track 35 down to 19 and 17 on down, and its 16 new directory
# sectors (18/2 to 18/17) lie between them: three runs, since 18/0 (the map) and 18/1
# (the entries' sector) are written apart. A D81's 400 blocks fill track 80 down to
# 71, one run, and its 12 new directory sectors 40/4 to 40/15 another; its map sectors
# 40/1 (the new directory sectors) and 40/2 (tracks 71 to 80) go in one write.
trace D64 130 3 1
trace D81 100 2 1
