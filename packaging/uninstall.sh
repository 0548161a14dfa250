#!/usr/bin/env bash
# make uninstall: removes what make install put into this DESTDIR and PREFIX,
# as install.sh noted it: the files, then the directories it made, deepest
# first, where they are empty. Anything else in them is kept, and said.
# usage: uninstall.sh <build-dir> <destdir> <prefix>
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 <build-dir> <destdir> <prefix>" >&2; exit 2; }
build=$1
destdir=$2
prefix=$3
record=$build/installs/$(printf '%s' "$destdir$prefix" | sha1sum | cut -c1-16)
[ -f "$record" ] || {
  echo "make uninstall: nothing was installed into $destdir$prefix from $build" >&2
  exit 1
}
status=0
while IFS= read -r line; do
  path=${line#file }
  if [ -e "$path" ] || [ -L "$path" ]; then
    echo "-- Removing: $path"
    rm -f -- "$path" || status=1
  fi
done < <(grep '^file ' "$record")
while IFS= read -r line; do
  dir=${line#dir }
  [ -d "$dir" ] || continue
  if rmdir -- "$dir" 2>/dev/null; then
    echo "-- Removing: $dir/"
  elif [ -n "$(find "$dir" -mindepth 1 -maxdepth 1 ! -type d)" ]; then
    echo "make uninstall: $dir is kept: it holds files that make install did not put there" >&2
  fi
done < <(grep '^dir ' "$record" | sort -r)
[ "$status" -eq 0 ] && rm -f "$record"
exit "$status"
