#!/usr/bin/env bash
# System calls of IMGGET extracting every file of a full directory (144 files of 4
# blocks) into an empty folder, by kind, against the floor: the test of the standard
# streams (3 fcntl), the signal handlers (4 rt_sigaction), the terminal test (1
# ioctl), the image opened for reading, its length learnt, a shared lock taken and
# read in one read (openat, newfstatat, flock, read, close) into a buffer of its own (mmap, and munmap when the
# run ends), each file created exclusively, written in one write and closed, and the
# collected console output.
# Usage: bench/imgget_syscalls.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
start_bench "$@"
"$build/bench/make_bench_data" full-directory "$work" full.d64
mkdir "$work/out"
(cd "$work/out" && strace -f -o ../trace.txt "$build/imgget/IMGGET" ../full.d64 >../console.out)
files=$(ls "$work/out" | wc -l)
console=$((($(stat -c %s "$work/console.out") + 127) / 128))
echo "$files files extracted"
compare_syscalls "$work/trace.txt" \
  "fcntl 3" "rt_sigaction 4" "ioctl 1" "openat $((1 + files))" "newfstatat 1" "flock 1" "read 1" "mmap 1" "munmap 1" \
  "write $((files + console))" "close $((1 + files))" "exit_group 1"
