#!/usr/bin/env bash
# Runs the tools on the bundled sample data in a scratch folder, so the samples
# themselves are never changed: diskmend rebuilds the bundled Zipcode disk SAMPLE;
# IMGNEW makes a blank image, IMGPUT fills it with the sample programs, IMGDIR lists
# it, IMGCHECK checks it and IMGGET gets a file back; diskzip makes a Zipcode disk of
# it and diskmend rebuilds that, byte for byte.
# Usage: demo.sh SAMPLES OUTPUT  (the tools are found on PATH)
set -euo pipefail
samples=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cp "$samples"/[1-4]\!SAMPLE "$samples"/*.prg "$out"/
cd "$out"
show() {  # show COMMAND: the command as a user types it, then its output without CRs
  echo "\$ $1"
  eval "$1" | tr -d '\r'
}
show "diskmend SAMPLE sample"
show "IMGNEW games.d64 MY GAMES,01"
show "IMGPUT games.d64 *.prg"
show "IMGDIR games.d64"
show "IMGCHECK games.d64"
echo "\$ mkdir back && cd back"
mkdir back && cd back
show "IMGGET ../games.d64 GAME.PRG"
show "cmp GAME.PRG ../game.prg && echo same bytes"
echo "\$ cd .."
cd ..
show "diskzip games.d64 GAMES"
show "diskmend GAMES copy"
show "cmp games.d64 copy.D64 && echo same bytes"
