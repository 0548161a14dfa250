#!/usr/bin/env bash
# Runs the description reader's tests under valgrind: every read libarchive
# makes of an archive there, in memory and through the host, must touch only
# memory it owns. Arguments: diz_test, and the build's QELT_SANITIZE.
set -uo pipefail
diz_test=$1
sanitized=${2:-OFF}
case "$sanitized" in
  ON | on | TRUE | true | 1)
    echo "skipped: a sanitizer build (valgrind runs on the plain build)"
    exit 77
    ;;
esac
if ! command -v valgrind >/dev/null; then
  if [ -n "${CI:-}" ]; then
    echo "FAIL: CI is set and valgrind is not installed"
    exit 1
  fi
  echo "skipped: valgrind is not installed"
  exit 77
fi
exec valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  "$diz_test" --gtest_filter='ReadDescription.*:ReadFileDescription.*'
