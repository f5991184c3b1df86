#!/usr/bin/env bash
# System calls of IMGPUT reporting on a blank image, by kind, against what its steps
# need: test that standard input, output and error are open (3 fcntl), install the
# Ctrl-C, SIGTERM, closed-pipe and file-size handlers (4 rt_sigaction), ask whether
# standard output is a terminal (1 ioctl), search the folder for the image (openat,
# 2 getdents64 into a buffer on the stack, close, and a newfstatat of the match), take the image's
# lock for the run (openat, flock, and its close at the end), read the image's first
# bytes on that descriptor to refuse a G64 image (pread64), read the BAM once
# (openat, newfstatat for the read-only test, pread64, close), write the collected
# output (1 write) and exit.
# Usage: bench/imgput_report_syscalls.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
start_bench "$@"
"$build/bench/make_bench_data" blank "$work" blank.d64
(cd "$work" && strace -f -o trace.txt "$build/imgput/IMGPUT" blank.d64 >/dev/null)
compare_syscalls "$work/trace.txt" \
  "fcntl 3" "rt_sigaction 4" "ioctl 1" "openat 3" "flock 1" "newfstatat 2" "getdents64 2" "close 3" \
  "pread64 2" "write 1" "exit_group 1"
