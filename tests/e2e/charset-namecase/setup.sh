# Each row is a character set and a name case, put in front of the
# configuration: dos-capitals is a board without either keyword.
set -euo pipefail
case $QELT_E2E_ROW in
  dos-capitals) lines= ;;
  dos-host) lines='NAMECASE, HOST\r\n' ;;
  utf8-capitals) lines='CHARSET, UTF-8\r\nNAMECASE, CAPITALS\r\n' ;;
  utf8-host) lines='CHARSET, UTF-8\r\nNAMECASE, HOST\r\n' ;;
esac
printf "$lines" | cat - QELT.CFG >QELT.CFG.new
mv QELT.CFG.new QELT.CFG
touch -d '1990-07-29 12:00:00' QELT.CFG
