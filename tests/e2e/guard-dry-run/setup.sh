# The same board with the guards on and off.
[ "$QELT_E2E_ROW" = guards-off ] && printf 'GUARDS, OFF\r\n' >>QELT.CFG
exit 0
