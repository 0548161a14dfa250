# Starting inputs of the configuration reader: every configuration of the
# end-to-end fixtures and of the example board. usage: config.seeds.sh <dir>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  cp "$f" "$1/fixture-$n.cfg"
done < <(find "$root/tests/e2e" "$root/examples" -iname 'qelt.cfg' -print0 | sort -z)
