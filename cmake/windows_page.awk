# Makes the Windows form of a manual page: lines after a `.\" linux-only` comment are
# left out up to the next paragraph macro (one bullet or item), lines after
# `.\" linux-only-section` up to the next section, the N lines after
# `.\" linux-lines N` (an example's, say), `.\" windows FILE` stands for the
# lines of FILE in the folder given as dir, and `.\" windows-instead TEXT` puts TEXT in
# place of the line after it. Lines are filled but not justified, and never hyphenated,
# so that a message is found as it is written. In the examples the Linux prompt "$ "
# becomes cmd's, and a reference to a tool's page, IMGDIR(1), names its text manual,
# IMGDIR.txt, which the archive holds beside it; windows_text.awk does the same
# in the header and the footer.
# Usage: awk -v dir=man/windows -f windows_page.awk PAGE
function starts_paragraph(line) { return line ~ /^\.(IP|TP|PP|SH|SS)( |$)/ }
function for_windows(line) {
  if (line ~ /^\.BR (IMG[A-Z]+|diskmend|diskzip) \(1\)/) sub(/ \(1\)/, " .txt", line)
  if (example && line ~ /^\$ /) line = "C:\\eDisks>" substr(line, 3)
  return line
}
/^\.TH / { print; print ".ad l"; print ".nh"; next }
/^\.\\" windows / { file = dir "/" $3; while ((getline line < file) > 0) print line; close(file); skip = ""; next }
skip == "" && /^\.\\" windows-instead / { instead = substr($0, 21); replacing = 1; next }
replacing { print for_windows(instead); replacing = 0; next }
/^\.\\" linux-lines [0-9]+$/ { lines_left = $3; next }
lines_left > 0 { --lines_left; next }
/^\.\\" linux-only-section$/ { skip = "section"; next }
/^\.\\" linux-only$/ { skip = "item"; first = 1; next }
skip == "section" { if ($0 ~ /^\.SH /) skip = ""; else next }
skip == "item" { if (!first && starts_paragraph($0)) skip = ""; else { first = 0; next } }
/^\.EX/ { example = 1 }
/^\.EE/ { example = 0 }
{ print for_windows($0) }
