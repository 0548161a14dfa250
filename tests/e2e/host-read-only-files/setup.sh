# The sysop marked a finished file read-only: the second area's catalogue, or
# the listing. The run, as root too, ends with the access error before the
# first area's catalogue or any listing changes.
case $QELT_E2E_ROW in
  catalogue) chmod 0444 ro/FILES.BBS ;;
  listing) chmod 0444 avail.txt ;;
esac
