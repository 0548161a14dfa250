#!/usr/bin/env bash
# make install: a stripped `cmake --install` of the build, which also notes,
# for make uninstall, every file it installed (CMake's install manifest) and
# every directory it had to make, so that uninstalling leaves the prefix as
# it was. usage: install.sh <build-dir> <destdir> <prefix>
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 <build-dir> <destdir> <prefix>" >&2; exit 2; }
build=$1
destdir=$2
prefix=$3
record=$build/installs/$(printf '%s' "$destdir$prefix" | sha1sum | cut -c1-16)

# The directories of the tree, from an install into a scratch root; those that
# the real target lacks are the ones this install makes.
stage=$(mktemp -d "${TMPDIR:-/tmp}/qelt-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" --strip >/dev/null
made=()
while IFS= read -r dir; do
  rel=${dir#"$stage"}
  [ -e "$destdir$rel" ] || made+=("$destdir$rel")
done < <(find "$stage" -mindepth 1 -type d | sort)

DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" --strip

mkdir -p "$build/installs"
{
  # A second install into the same place keeps what the first one made.
  [ -f "$record" ] && cat "$record"
  echo "root $destdir$prefix"
  for dir in "${made[@]}"; do echo "dir $dir"; done
  # The manifest names the files without DESTDIR; its last line has no end.
  while IFS= read -r file || [ -n "$file" ]; do echo "file $destdir$file"; done <"$build/install_manifest.txt"
  echo
} | awk 'NF && !seen[$0]++' >"$record.new"
mv "$record.new" "$record"
