# The rendered Windows form of a manual page as a Windows text file: lines end with
# CR LF, and a page is named by its text manual, as in the references, also in the
# header and the footer (IMGDIR.txt, not IMGDIR(1)).
# Usage: awk -f windows_text.awk RENDERED_PAGE
{
  line = $0
  while (match(line, /[A-Za-z]\(1\)/)) line = substr(line, 1, RSTART) ".txt" substr(line, RSTART + RLENGTH)
  printf "%s\r\n", line
}
