# Makes the Windows form of a manual page: lines after a `.\" linux-only` comment are
# left out up to the next paragraph macro (one bullet or item), lines after
# `.\" linux-only-section` up to the next section, `.\" windows FILE` stands for the
# lines of FILE in the folder given as dir, and `.\" windows-instead TEXT` puts TEXT in
# place of the line after it. Lines are filled but not justified, and never hyphenated,
# so that a message is found as it is written.
# Usage: awk -v dir=man/windows -f windows_page.awk PAGE
function starts_paragraph(line) { return line ~ /^\.(IP|TP|PP|SH|SS)( |$)/ }
/^\.TH / { print; print ".ad l"; print ".nh"; next }
/^\.\\" windows / { file = dir "/" $3; while ((getline line < file) > 0) print line; close(file); skip = ""; next }
skip == "" && /^\.\\" windows-instead / { instead = substr($0, 21); replacing = 1; next }
replacing { print instead; replacing = 0; next }
/^\.\\" linux-only-section$/ { skip = "section"; next }
/^\.\\" linux-only$/ { skip = "item"; first = 1; next }
skip == "section" { if ($0 ~ /^\.SH /) skip = ""; else next }
skip == "item" { if (!first && starts_paragraph($0)) skip = ""; else { first = 0; next } }
{ print }
