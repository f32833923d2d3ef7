# The paragraphs of libxlsxwriter's Debian copyright file that cover what the programs link in,
# for the package's own copyright file: its Files paragraphs but the test and documentation
# ones and minizip's (Debian's libminizip1 is linked instead), their patterns under libxlsxwriter/ (part=files), or the licences they name (part=licenses).
#   awk -v part=files -f copyright-paragraphs.awk debian/copyright
BEGIN { RS = ""; ORS = "\n\n" }
{ paragraph[NR] = $0 }
END {
  for (i = 1; i <= NR; ++i) {
    if (paragraph[i] !~ /^Files:/) continue
    split(paragraph[i], lines, "\n")
    pattern = lines[1]
    sub(/^Files:[ \t]*/, "", pattern)
    if (pattern ~ /^(test|docs|third_party\/minizip)\//) continue
    text = paragraph[i]
    sub(/^Files:[ \t]*[^\n]*/, "Files: libxlsxwriter/" pattern, text)
    if (match(text, /\nLicense:[ \t]*[^ \t\n]+/)) {
      name = substr(text, RSTART, RLENGTH)
      sub(/^\nLicense:[ \t]*/, "", name)
      used[name] = 1
    }
    if (part == "files") print text
  }
  if (part != "licenses") exit
  for (i = 1; i <= NR; ++i) {
    if (paragraph[i] !~ /^License:/) continue
    name = paragraph[i]
    sub(/^License:[ \t]*/, "", name)
    sub(/[ \t\n].*/, "", name)
    if (name in used) print paragraph[i]
  }
}
