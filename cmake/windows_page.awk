# Makes the Windows form of a manual page: lines after a `.\" linux-only` comment are
# left out up to the next paragraph macro (one bullet or item), lines after
# `.\" linux-only-section` up to the next section, and `.\" windows FILE` stands for the
# lines of FILE in the folder given as dir.
# Usage: awk -v dir=man/windows -f windows_page.awk PAGE
function starts_paragraph(line) { return line ~ /^\.(IP|TP|PP|SH|SS)( |$)/ }
/^\.\\" windows / { file = dir "/" $3; while ((getline line < file) > 0) print line; close(file); skip = ""; next }
/^\.\\" linux-only-section$/ { skip = "section"; next }
/^\.\\" linux-only$/ { skip = "item"; first = 1; next }
skip == "section" { if ($0 ~ /^\.SH /) skip = ""; else next }
skip == "item" { if (!first && starts_paragraph($0)) skip = ""; else { first = 0; next } }
{ print }
