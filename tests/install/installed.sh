#!/usr/bin/env bash
# Checks an installed qelt: usage: installed.sh <prefix> <repository>
#
# The prefix holds bin/qelt, both manual pages (compressed) and share/doc/qelt
# with the README, the sample configuration, the example board, the copyright
# file and the change log; the installed qelt prints its version and, run on a
# copy of the installed example board, writes the listings that the end-to-end
# case example-board expects. The pages' header and footer name qelt and its
# version, under man and under mandoc.
set -uo pipefail
export LC_ALL=C TZ=UTC
[ $# -eq 2 ] || { echo "usage: $0 <prefix> <repository>" >&2; exit 2; }
prefix=$1
repo=$(realpath "$2")
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

pages=(share/man/man1/qelt.1.gz share/man/man5/qelt.cfg.5.gz)
for f in bin/qelt "${pages[@]}" share/doc/qelt/README.md \
         share/doc/qelt/docs/example-board.png share/doc/qelt/docs/json-listing.schema.json \
         share/doc/qelt/qelt.cfg \
         share/doc/qelt/examples/board/QELT.CFG share/doc/qelt/copyright share/doc/qelt/changelog.gz \
         share/doc/qelt/qelt.service share/doc/qelt/qelt.timer share/doc/qelt/qelt.crontab \
         share/doc/qelt/qelt.logrotate share/bash-completion/completions/qelt; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/qelt" ] || { fail "bin/qelt is not an executable"; exit 1; }
release=$("$prefix/bin/qelt" --version </dev/null | sed -n 2p)
grep -q '^qelt [0-9]' <<<"$release" || fail "the installed qelt --version shows no version"

work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-installed.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$prefix/share/doc/qelt/examples/board" "$work/board"
if ! (cd "$work/board" && "$prefix/bin/qelt" QELT.CFG </dev/null >"$work/console.out" 2>&1); then
  fail "the installed qelt failed on the installed example board:"
  cat "$work/console.out"
fi
mask() {
  sed -e 's/[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]/MM-DD-YYYY/g' \
      -e 's/[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/HH:MM:SS/g' "$1"
}
for listing in ALLFILES.TXT ALLFILES.ANS ALLFILES.HTM; do
  [ -f "$repo/tests/e2e/example-board/expected/$listing" ] || continue
  if ! cmp -s <(mask "$repo/tests/e2e/example-board/expected/$listing") <(mask "$work/board/$listing"); then
    fail "the example board's $listing differs from the expected one"
  fi
done

# header_footer <renderer> <page>: the page's first and last line as shown.
header_footer() {
  case $1 in
    man) MANPAGER=cat MANWIDTH=80 man -l "$2" 2>"$work/page.err" ;;
    mandoc) gzip -dc "$2" | mandoc -Tascii 2>"$work/page.err" ;;
  esac | sed -e 's/.\x08//g' -e '/^ *$/d' | sed -n '1p;$p'
}
for renderer in man mandoc; do
  command -v "$renderer" >/dev/null || continue
  for page in "${pages[@]}"; do
    shown=$(header_footer "$renderer" "$prefix/$page")
    header=$(sed -n 1p <<<"$shown")
    footer=$(sed -n 2p <<<"$shown")
    [ -n "$header" ] || { fail "$renderer $page shows nothing: $(cat "$work/page.err")"; continue; }
    grep -q BSD <<<"$shown" && fail "$renderer $page names BSD: $shown"
    case "$footer" in "$release "*"$release") ;; *) fail "$renderer $page: the footer is '$footer'" ;; esac
    # groff heads the page with the release; mandoc with the volume alone.
    [ "$renderer" = mandoc ] || grep -qF " $release " <<<"$header" || fail "man $page: the header is '$header'"
  done
done

[ "$failed" -eq 0 ] && echo "ok: qelt installed in $prefix"
exit "$failed"
