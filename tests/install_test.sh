#!/usr/bin/env bash
# `cmake --install` into a scratch prefix puts both tools into bin/ and their manual
# pages into share/man/man1/, and the pages render without a warning.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/IMGPUT bin/diskmend share/man/man1/IMGPUT.1 share/man/man1/diskmend.1; do
  [[ -e "$prefix/$f" ]] || { echo "not installed: $f"; exit 1; }
done
"$prefix/bin/IMGPUT" | grep -q 'Usage: IMGPUT'
"$prefix/bin/diskmend" | grep -q 'Usage: diskmend'
for page in "$prefix"/share/man/man1/*.1; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [[ -z "$warnings" ]] || { echo "$page: $warnings"; exit 1; }
  [[ -n "$(MANWIDTH=80 man -l "$page" 2>/dev/null | head -1)" ]] || { echo "$page does not render"; exit 1; }
done
echo "installed and rendered clean"
