#!/usr/bin/env bash
# The nightly job as installed beside the sample configuration, tried on a copy
# of the installed example board: usage: nightly.sh <build-dir> <systemd|cron|logrotate>
#   systemd    qelt.service and qelt.timer pass `systemd-analyze verify`, and
#              the service's ExecStart, run in its WorkingDirectory, lists
#              the board without a word on standard output;
#   cron       the crontab line, run as cron runs it (sh, PATH=/usr/bin:/bin),
#              lists the board silently, and a failed run reaches standard
#              error with its exit status;
#   logrotate  the snippet rotates the board's LOG, and the next run starts a
#              new one.
# Exits 77 (skipped), saying why, when the tool it needs is not installed.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <build-dir> <systemd|cron|logrotate>" >&2; exit 2; }
build=$1
what=$2
case $what in
  systemd) tool=systemd-analyze ;;
  logrotate) tool=logrotate ;;
  cron) tool=sh ;;
  *) echo "usage: $0 <build-dir> <systemd|cron|logrotate>" >&2; exit 2 ;;
esac
PATH=$PATH:/usr/sbin:/sbin
command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-nightly.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
doc=$prefix/share/doc/qelt
board=$work/board
cp -r "$doc/examples/board" "$board"
# listed: the run wrote the board's ASCII listing (and removes it for the next).
listed() {
  [ -s "$board/ALLFILES.TXT" ] || return 1
  rm -f "$board/ALLFILES.TXT"
}

case $what in
systemd)
  sed -e "s|^WorkingDirectory=.*|WorkingDirectory=$board|" "$doc/qelt.service" >"$work/qelt.service"
  cp "$doc/qelt.timer" "$work/qelt.timer"
  # Documentation= names the manual pages, which verify looks up with man.
  (cd "$work" && MANPATH=$prefix/share/man systemd-analyze verify qelt.service qelt.timer) >"$work/verify" 2>&1 ||
    { fail "systemd-analyze verify:"; cat "$work/verify"; }
  grep -qx 'Type=oneshot' "$work/qelt.service" || fail "the service is not a oneshot"
  grep -qx 'Persistent=true' "$work/qelt.timer" || fail "the timer does not catch up a missed night"
  user=$(sed -n 's/^User=//p' "$work/qelt.service")
  [ -n "$user" ] && [ "$user" != root ] || fail "the service runs as '${user:-root}', not as a board user"
  exec_start=$(sed -n 's/^ExecStart=//p' "$work/qelt.service")
  case $exec_start in "$prefix/bin/qelt "*) ;; *) fail "ExecStart=$exec_start does not name the installed qelt" ;; esac
  (cd "$board" && env -i PATH=/usr/bin:/bin $exec_start </dev/null >"$work/out" 2>"$work/err") ||
    fail "ExecStart failed: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "ExecStart printed a transcript for the journal: $(head -3 "$work/out")"
  listed || fail "ExecStart wrote no listing"
  ;;
cron)
  line=$(grep -v '^#' "$doc/qelt.crontab" | grep .)
  [ "$(wc -l <<<"$line")" -eq 1 ] || fail "qelt.crontab holds more than one job: $line"
  command=$(sed -E 's/^([^ ]+ +){5}//' <<<"$line")
  command=${command//\/srv\/bbs/$board}
  cron_run() { env -i PATH=/usr/bin:/bin SHELL=/bin/sh HOME="$work" /bin/sh -c "$command" </dev/null >"$work/out" 2>"$work/err"; }
  cron_run || fail "the crontab line failed: $(cat "$work/err")"
  [ -s "$work/out" ] || [ -s "$work/err" ] && fail "the crontab line printed, which cron would mail: $(cat "$work/out" "$work/err")"
  listed || fail "the crontab line wrote no listing"
  mv "$board/QELT.CFG" "$board/OTHER.CFG"
  cron_run
  grep -q '^qelt: .*File not found' "$work/err" && grep -qx 'qelt: exit status 1' "$work/err" ||
    fail "a failed run does not reach standard error with its status: $(cat "$work/err")"
  ;;
logrotate)
  printf '%s\r\n' 'LOG, logs\qelt.log' >>"$board/QELT.CFG"
  mkdir "$board/logs"
  sed -e "s|/srv/bbs|$board|" -e "s|^\([[:space:]]*su\) .*|\1 $(id -un) $(id -gn)|" "$doc/qelt.logrotate" >"$work/qelt.logrotate"
  run() { (cd "$board" && "$prefix/bin/qelt" QELT.CFG </dev/null >/dev/null 2>&1) || fail "qelt failed on the board"; }
  rotate() { logrotate -s "$work/state" -f "$work/qelt.logrotate" >"$work/rotate" 2>&1 || { fail "logrotate:"; cat "$work/rotate"; }; }
  run
  rotate
  [ -s "$board/logs/qelt.log.1" ] && [ ! -e "$board/logs/qelt.log" ] || fail "the first rotation did not move the log: $(ls "$board/logs")"
  run
  grep -q ' start: ' "$board/logs/qelt.log" || fail "the run after a rotation started no new log"
  rotate
  [ -s "$board/logs/qelt.log.2.gz" ] && [ -s "$board/logs/qelt.log.1" ] || fail "the second rotation gave: $(ls "$board/logs")"
  ;;
esac
[ "$failed" -eq 0 ] && echo "ok: the $what job"
exit "$failed"
