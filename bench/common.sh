# Shared by the benchmark scripts.

# The start of every benchmark: $build, the build folder (the first argument, build
# by default) as a full path, and $work, a scratch folder removed at the exit, which
# becomes the current folder.
#   start_bench "$@"
start_bench() {
  build=$(cd "${1:-build}" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}

# now: the wall clock in nanoseconds. median: the median of numbers, one a line.
now() { local t=${EPOCHREALTIME/[.,]/}; echo $((10#$t * 1000)); }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# The processor time (user and system) of one run in microseconds, appended to a file.
cpu() {
  local file=$1 TIMEFORMAT='%3U %3S' t
  shift
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || true
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%d\n", (a[1] + a[2]) * 1000000 }' >>"$file"
}

# How often a traced run opened an image, and how many reads it made from the first
# open of the image on: a tool that reads an image once shows 1 and 1.
#   image_opens TRACE_FILE IMAGE_NAME
#   image_reads TRACE_FILE IMAGE_NAME
image_opens() { grep -c "openat(.*\"$2\"" "$1"; }
image_reads() {
  awk -v image="\"$2\"" 'index($0, "openat(") && index($0, image) { go = 1 }
    go && /^[0-9]+ +read\(/ { n++ } END { print n + 0 }' "$1"
}

# Counts the system calls of a traced run by kind, from the program's own first step
# (the test of standard input, output and error) on, so the dynamic loader's start-up
# is left out.
#   count_syscalls TRACE_FILE   prints "name count" lines, sorted by name
count_syscalls() {
  awk '/fcntl\(0, F_GETFD/ { go = 1 }
       go && /^[0-9]+ +[a-z_0-9]+\(/ { sub(/^[0-9]+ +/, ""); sub(/\(.*/, ""); n[$0]++ }
       END { for (k in n) print k, n[k] }' "$1" | sort
}

# compare_syscalls TRACE_FILE "name expected" ...  prints the table and returns 1 when a
# kind exceeds its expected count or is not expected at all, and also when one falls
# short of it (the expectation no longer describes the run).
compare_syscalls() {
  local trace=$1
  shift
  declare -A expected=()
  local pair
  for pair in "$@"; do expected[${pair% *}]=${pair#* }; done
  declare -A seen=()
  local name count over=0 under=0
  while read -r name count; do seen[$name]=$count; done < <(count_syscalls "$trace")
  printf '%-14s %10s %10s\n' "system call" "counted" "needed"
  for name in $(printf '%s\n' "${!expected[@]}" "${!seen[@]}" | sort -u); do
    printf '%-14s %10s %10s\n' "$name" "${seen[$name]:-0}" "${expected[$name]:-0}"
    if (( ${seen[$name]:-0} > ${expected[$name]:-0} )); then over=1; fi
    if (( ${seen[$name]:-0} < ${expected[$name]:-0} )); then under=1; fi
  done
  if (( over )); then echo "MORE SYSTEM CALLS THAN THE STEPS NEED"; return 1; fi
  if (( under )); then echo "FEWER SYSTEM CALLS THAN EXPECTED: the expectation is out of date"; return 1; fi
  echo "no system call beyond what the steps need"
}
