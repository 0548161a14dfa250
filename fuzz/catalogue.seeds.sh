# Starting inputs of the catalogue target: every catalogue of the end-to-end
# fixtures, each behind three choices of the input's last bytes (the
# continuation prefix with the board's settings, then the area's switches:
# 1fh all of /U /S /K /M /W, 15h /U /K /W; 104o is the prefix "|" on a
# UTF-8 board with NAMECASE HOST and DESCRIPTION SYNC).
# usage: catalogue.seeds.sh <dir>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  { cat "$f"; printf '\001\037'; } >"$1/fixture-$n-all"
  { cat "$f"; printf '\002\025'; } >"$1/fixture-$n-ukw"
  { cat "$f"; printf '\104\037'; } >"$1/fixture-$n-utf8"
done < <(find "$root/tests/e2e" "$root/examples" -iname 'files.bbs' -print0 | sort -z)
