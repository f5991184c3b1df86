#!/usr/bin/env bash
# Runs both tools on the bundled sample data in a scratch folder, so the samples
# themselves are never changed: diskmend rebuilds the Zipcode disk SAMPLE into
# sample.D64, and IMGPUT copies the sample programs into that image.
# Usage: demo.sh SAMPLES OUTPUT  (the variables IMGPUT and DISKMEND name the binaries)
set -euo pipefail
samples=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cp "$samples"/[1-4]\!SAMPLE "$samples"/*.prg "$out"/
cd "$out"
show() {  # show TYPED BINARY ARGS...: the command as a user types it, then its output
  local typed=$1 binary=$2
  shift 2
  echo "\$ $typed"
  "$binary" "$@" | tr -d '\r'
}
show "diskmend SAMPLE sample" "$DISKMEND" SAMPLE sample
show "IMGPUT sample.D64 *.prg" "$IMGPUT" sample.D64 *.prg
