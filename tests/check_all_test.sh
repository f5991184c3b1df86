#!/usr/bin/env bash
# imgcheck-all on a tree of images made by the tools themselves: one JSON line per
# image in the order of their names, whatever the number of jobs, that the schema
# accepts and that the readers the documentation shows (jq) take; files that are no
# image are passed by; an image that cannot be read gets one line naming it and makes
# the status 1, as an image with a problem does.
# Usage: check_all_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$build/imgcheck:$build/imgnew:$build/imgput:$PATH"
cd "$work"
mkdir -p "tree/demos/part two" tree/games tree/empty
IMGNEW -q tree/games/one.d64 "ONE,01" >/dev/null
IMGNEW -q tree/games/two.D71 "TWO,02" >/dev/null
IMGNEW -q "tree/demos/part two/three.d81" "THREE,03" >/dev/null
printf 'data' >game.prg
IMGNEW -q tree/demos/open.d64 "OPEN,04" >/dev/null
IMGPUT tree/demos/open.d64 game.prg >/dev/null
# The file's entry (18/1, slot 0) as a run killed before it was closed leaves it.
printf '\x02' | dd of=tree/demos/open.d64 bs=1 seek=$((91648 + 2)) conv=notrunc status=none
head -c 1000 tree/games/one.d64 >tree/games/cut.d64
printf 'not an image' >tree/games/notes.txt

status=0
"$source_dir/scripts/imgcheck-all" -j 3 tree >checks.jsonl 2>errors.txt || status=$?
[[ $status -eq 1 ]] || { echo "status $status, not 1"; exit 1; }
[[ $(cat errors.txt) == "imgcheck-all: tree/games/cut.d64: ERROR: The image is too short to hold a directory" ]] ||
  { echo "not one line for the image cut short:"; cat errors.txt; exit 1; }
expected='tree/demos/open.d64 D64 1
tree/demos/part two/three.d81 D81 0
tree/games/one.d64 D64 0
tree/games/two.D71 D71 0'
got=$(sed -E 's/^\{"schema_version":1,"image":"([^"]*)","kind":"([^"]*)","problems":([0-9]+).*/\1 \2 \3/' checks.jsonl)
[[ $got == "$expected" ]] || { echo "lines not one per image in name order:"; cat checks.jsonl; exit 1; }
grep -q '"code":"never-closed"' checks.jsonl || { echo "the problem has no code"; exit 1; }

# The same lines on one core; an empty folder gives none.
"$source_dir/scripts/imgcheck-all" -j 1 tree >one-job.jsonl 2>/dev/null || true
cmp checks.jsonl one-job.jsonl || { echo "the lines differ with -j 1"; exit 1; }
"$source_dir/scripts/imgcheck-all" tree/empty >empty.jsonl
[[ ! -s empty.jsonl ]] || { echo "lines for an empty folder"; exit 1; }

validated=0
python3 "$source_dir/tests/validate_json.py" "$source_dir/docs/imgcheck.schema.json" checks.jsonl >/dev/null ||
  validated=$?
[[ $validated -eq 0 || $validated -eq 77 ]] || { echo "the lines do not fit the schema"; exit 1; }

# The readers of the merged file that the documentation shows.
if command -v jq >/dev/null; then
  [[ $(jq -r 'select(.problems > 0) | .image' checks.jsonl) == tree/demos/open.d64 ]] ||
    { echo "jq finds other images with problems"; exit 1; }
  [[ $(jq -r '.findings[] | .code' checks.jsonl | sort | uniq -c | sed 's/^ *//') == "1 never-closed" ]] ||
    { echo "jq counts other findings"; exit 1; }
fi
echo "every image checked once, in name order, on any number of jobs"
