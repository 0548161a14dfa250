# The UTF-8 row says so in the configuration; the other reads the same board
# as a DOS board. The name with a byte of no UTF-8 sequence is made here.
set -euo pipefail
if [ "$QELT_E2E_ROW" = utf8 ]; then
  printf 'CHARSET, UTF-8\r\n' | cat - QELT.CFG >QELT.CFG.new
  mv QELT.CFG.new QELT.CFG
fi
printf 'bad\374.txt\n' >$'files/bad\374.txt'
touch -d '1990-07-29 12:00:00' QELT.CFG FILES.BBS files/* .
