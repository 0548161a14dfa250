# One board, three settings: no EXTDESC (the sort guard holds two areas),
# EXTDESC a blank (sorted with their continuation lines), the guards off.
case $QELT_E2E_ROW in
  extdesc-blank) printf 'EXTDESC, " "\r\n' >>QELT.CFG ;;
  guards-off) printf 'GUARDS, OFF\r\n' >>QELT.CFG ;;
esac
