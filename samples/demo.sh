#!/usr/bin/env bash
# Runs both tools on the bundled sample data in a scratch folder, so the samples
# themselves are never changed. Usage: demo.sh SAMPLES OUTPUT  (IMGPUT and DISKMEND
# name the binaries).
set -euo pipefail
samples=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cp "$samples"/blank.d64 "$out"/
cd "$out"
echo "\$ IMGPUT blank.d64"
"$IMGPUT" blank.d64 | tr -d '\r'
