# One board, four settings of the guard against an offline disk.
case $QELT_E2E_ROW in
  droplimit-50) printf 'DROPLIMIT, 50\r\n' >>QELT.CFG ;;
  droplimit-100) printf 'DROPLIMIT, 100\r\n' >>QELT.CFG ;;
  guards-off) printf 'GUARDS, OFF\r\n' >>QELT.CFG ;;
esac
