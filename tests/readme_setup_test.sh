#!/usr/bin/env bash
# Runs the README's two setup commands in a fresh clone of the local repository and
# checks that both succeed and that the demo shows the lines of every tool, so the
# README cannot drift from the code. It tests what is committed (HEAD).
# Usage: readme_setup_test.sh SOURCE_DIR    (exit 77: skipped)
set -euo pipefail
if [[ -n "${D64_INSIDE_README_CHECK:-}" ]]; then
  echo "skipped: already inside a README check"
  exit 77
fi
src=$1
if ! git -C "$src" rev-parse --verify -q HEAD >/dev/null; then
  echo "skipped: $src is not a git checkout with a commit"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$src" "$work/clone"
cd "$work/clone"

mapfile -t commands < <(awk '/^## Setup/ { s = 1 } s && /^```sh/ { b = 1; next } b && /^```/ { exit } b && !/^#/ && NF' README.md)
if ((${#commands[@]} != 2)); then
  echo "README setup block holds ${#commands[@]} commands, not 2"
  exit 1
fi
export D64_INSIDE_README_CHECK=1

echo "== ${commands[0]}"
bash -c "${commands[0]}" >demo.out 2>&1 || { tail -40 demo.out; echo "demo command failed"; exit 1; }
for line in 'DiskMend - Extract Zipcode disks to Retrox .D64 images' 'Track 1 ' 'Track 35 ' \
            'ImgNew - Make a blank Retrox .D64 image' 'Disk Image File: games.d64' '     664 blocks free.' \
            '   music.prg - 8 blocks... oooooooo  Copied' '8    "MUSIC.PRG"        PRG' '0 problems, 0 notes.' \
            '   GAME.PRG - 2 blocks... ooo  Copied' 'DiskZip - Make Zipcode disks from Retrox .D64 images'; do
  grep -qF -- "$line" demo.out || { cat demo.out; echo "demo output lacks: $line"; exit 1; }
done

echo "== ${commands[1]}"
bash -c "${commands[1]}" >test.out 2>&1 || { tail -60 test.out; echo "test command failed"; exit 1; }
[[ $(grep -cx 'same bytes' demo.out) == 2 ]] || { cat demo.out; echo "demo round trips differ"; exit 1; }
grep -E 'tests passed' test.out
