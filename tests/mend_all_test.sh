#!/usr/bin/env bash
# diskmend-all on a tree of Zipcode disks made by the tools themselves: every good set
# comes back as NAME.D64 beside it, byte for byte; a set whose image exists is passed
# by; a bad set gets one line and no image, and makes the status 1.
# Usage: mend_all_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$build/diskmend:$build/diskzip:$build/imgnew:$PATH"
cd "$work"
mkdir -p tree/sub/deeper tree/other
make_set() {  # folder name disk-name
  IMGNEW -q "$1/$2.src" "$3" >/dev/null
  diskzip -q "$1/$2.src" "$1/$2" >/dev/null
}
make_set tree GOOD1 "FIRST,01"
make_set tree/sub GOOD2 "SECOND,02"
make_set tree/sub/deeper "GOOD 3" "THIRD,03"
make_set tree/other SKIP "SKIPPED"
make_set tree/sub BAD "BROKEN"
printf 'keep' >tree/other/SKIP.D64
head -c 5 'tree/sub/3!BAD' >bad && mv bad 'tree/sub/3!BAD'

status=0
"$source_dir/scripts/diskmend-all" -j 3 tree 2>errors.txt || status=$?
[[ $status -eq 1 ]] || { echo "status $status, not 1"; exit 1; }
for image in tree/GOOD1 tree/sub/GOOD2 "tree/sub/deeper/GOOD 3"; do
  cmp "$image.src" "$image.D64" || { echo "$image.D64 differs"; exit 1; }
done
[[ $(cat tree/other/SKIP.D64) == keep ]] || { echo "an existing image was replaced"; exit 1; }
[[ ! -e tree/sub/BAD.D64 ]] || { echo "the bad set left an image"; exit 1; }
[[ $(wc -l <errors.txt) -eq 1 ]] && grep -q '^diskmend-all: tree/sub/BAD: ' errors.txt ||
  { echo "not one failure line:"; cat errors.txt; exit 1; }

# Again: the good sets are passed by, the bad one is tried and reported again.
before=$(stat -c %Y tree/GOOD1.D64)
status=0
"$source_dir/scripts/diskmend-all" tree 2>errors.txt || status=$?
[[ $status -eq 1 && $(wc -l <errors.txt) -eq 1 && $(stat -c %Y tree/GOOD1.D64) == "$before" ]] ||
  { echo "the second run did more than the bad set"; exit 1; }
rm 'tree/sub/1!BAD'
"$source_dir/scripts/diskmend-all" tree 2>errors.txt
[[ ! -s errors.txt ]] || { echo "errors on a tree of good sets"; exit 1; }
echo "every set rebuilt, passed by or reported once"
