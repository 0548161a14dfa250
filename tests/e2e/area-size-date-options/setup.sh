# The rows differ only in the options NOSIZE and NODATE, added to the
# configuration here; the file shows in every row with its size and date set.
truncate -s 123456 files/GAME.ZIP
touch -d "2001-12-31 23:59:58" files/GAME.ZIP
case "$QELT_E2E_ROW" in
  nosize*) printf 'NOSIZE\r\n' >>QELT.CFG ;;
esac
case "$QELT_E2E_ROW" in
  *nodate) printf 'NODATE\r\n' >>QELT.CFG ;;
esac
