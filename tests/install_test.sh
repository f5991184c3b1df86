#!/usr/bin/env bash
# `cmake --install` into a scratch prefix puts every tool into bin/ and its manual page
# into share/man/man1/, and the pages render without a warning.
# With RUNTIME_LINKED_IN ON, no program may need the shared C++ runtime.
# Usage: install_test.sh BUILD_DIR [RUNTIME_LINKED_IN]
set -euo pipefail
build=$1
linked_in=${2:-OFF}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
mapfile -t programs <"$build/programs.txt"
for program in "${programs[@]}"; do
  for f in "bin/$program" "share/man/man1/$program.1"; do
    [[ -e "$prefix/$f" ]] || { echo "not installed: $f"; exit 1; }
  done
  help=$("$prefix/bin/$program" --help)
  grep -q "^Usage: $program " <<<"$help" || { echo "$program --help gives no usage line"; exit 1; }
  # The C++ runtime is linked in: the program needs no C++ library at run time.
  needed=$(readelf -d "$prefix/bin/$program" | grep NEEDED || true)
  if [[ $linked_in == ON ]] && grep -q 'lib\(stdc++\|gcc_s\)' <<<"$needed"; then
    echo "$program needs the shared C++ runtime"
    exit 1
  fi
done
for page in "$prefix"/share/man/man1/*.1; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [[ -z "$warnings" ]] || { echo "$page: $warnings"; exit 1; }
  [[ -n "$(MANWIDTH=80 man -l "$page" 2>/dev/null | head -1)" ]] || { echo "$page does not render"; exit 1; }
done
echo "installed and rendered clean"
