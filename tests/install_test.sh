#!/usr/bin/env bash
# `cmake --install` into a scratch prefix puts every tool into bin/, its manual page,
# compressed, into share/man/man1/ and its bash completion into
# share/bash-completion/completions/, and the pages render without a warning.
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
  for f in "bin/$program" "share/man/man1/$program.1.gz" "share/bash-completion/completions/$program"; do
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
for script in diskmend-all imgcheck-all; do
  for f in "bin/$script" "share/man/man1/$script.1.gz" "share/bash-completion/completions/$script"; do
    [[ -e "$prefix/$f" ]] || { echo "not installed: $f"; exit 1; }
  done
done
for page in "$prefix"/share/man/man1/*.1.gz; do
  # Compressed as Debian asks: best compression, no name or time stamp inside.
  [[ $(od -An -tx1 -j3 -N5 "$page" | tr -d ' ') == 0000000000 ]] || { echo "$page keeps a name or time"; exit 1; }
  warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1)
  [[ -z "$warnings" ]] || { echo "$page: $warnings"; exit 1; }
  [[ -n "$(MANWIDTH=80 man -l "$page" 2>/dev/null | head -1)" ]] || { echo "$page does not render"; exit 1; }
done
# The completion offers images for the first word.
completion=$(cd "$prefix" && touch a.D64 b.txt && bash -c '
  source share/bash-completion/completions/IMGDIR
  COMP_WORDS=(IMGDIR ""); COMP_CWORD=1; _d64_tools IMGDIR; printf "%s\n" "${COMPREPLY[@]}"')
grep -qx a.D64 <<<"$completion" && ! grep -qx b.txt <<<"$completion" ||
  { echo "the completion does not offer the images: $completion"; exit 1; }
# Every program of the list and the scripts are registered, whichever copy is loaded.
for program in "${programs[@]}" diskmend-all imgcheck-all; do
  bash -c "source '$prefix/share/bash-completion/completions/IMGDIR' && complete -p '$program'" >/dev/null ||
    { echo "the completion does not register $program"; exit 1; }
done
# An option's value is no word: the image follows IMGGET's -d FOLDER and IMGCHECK's
# --svg FILE; after -d itself come the folders, after --svg any file.
complete_words() {
  (cd "$prefix" && mkdir -p out && bash -c '
    source share/bash-completion/completions/IMGGET
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _d64_tools "$1"; printf "%s\n" "${COMPREPLY[@]}"' _ "$@")
}
completion=$(complete_words IMGGET -d out "")
grep -qx a.D64 <<<"$completion" ||
  { echo "IMGGET -d out offers no images: $completion"; exit 1; }
completion=$(complete_words IMGGET -d "")
grep -qx out <<<"$completion" && ! grep -qx a.D64 <<<"$completion" ||
  { echo "IMGGET -d offers no folders: $completion"; exit 1; }
completion=$(complete_words IMGCHECK --svg map.svg "")
grep -qx a.D64 <<<"$completion" && ! grep -qx b.txt <<<"$completion" ||
  { echo "IMGCHECK --svg map.svg offers no images: $completion"; exit 1; }
grep -qx b.txt <<<"$(complete_words IMGCHECK --svg "")" ||
  { echo "IMGCHECK --svg offers no files"; exit 1; }
echo "installed and rendered clean"
