#!/usr/bin/env bash
# The log names a file the run reads or writes, by another case, a link, or
# the place where a listing not yet made would stand.
{
  printf 'REM, the log is another file of the run: %s\r\n' "$QELT_E2E_ROW"
  printf 'AVAIL, all.txt\r\n'
  case "$QELT_E2E_ROW" in
    configuration) printf 'LOG, qelt.cfg\r\n' ;;
    catalogue) printf 'LOG, A\\files.bbs\r\n' ;;
    catalogue-link) ln -s a/FILES.BBS qelt.log; printf 'LOG, qelt.log\r\n' ;;
    listing | listing-dry-run) printf 'LOG, ALL.TXT\r\n' ;;
    area-listing-to-be) printf 'AREALIST, FILES.TXT\r\nLOG, a/files.txt\r\n' ;;
    new-files-to-be) printf 'AVAILNEW, new.txt\r\nLOG, NEW.TXT\r\n' ;;
  esac
  printf 'AREA, Files, a\\, /W\r\n'
} >QELT.CFG
touch -h -d '1990-07-29 12:00:00' QELT.CFG
