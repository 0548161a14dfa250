# The title's sources, by row: HTMLTITLE with macro codes, colours, DOS
# characters and characters HTML reserves (a HEADER line beside it is not
# the title); HEADER lines alone, the first one the title; neither; and
# sources that show no character (blanks, a colour), which give way to the
# banner.
case "$QELT_E2E_ROW" in
  htmltitle)
    printf 'HTMLTITLE, "\033[1;33mFiles & <more>\033[0m on!Careas \315\315 !x!"\r\n' >>QELT.CFG
    printf 'HEADER, 1;37, "Not the title"\r\n' >>QELT.CFG
    ;;
  header)
    printf 'HEADER, 1;37, "  \033[5mThe Board\033[0m,!Careas  "\r\nHEADER, 0, "Second line"\r\n' >>QELT.CFG
    ;;
  banner) ;;
  blank)
    printf 'HTMLTITLE, "\033[1;33m   "\r\nHEADER, 0, ""\r\nHEADER, 1;37, "Not the title"\r\n' >>QELT.CFG
    ;;
esac
