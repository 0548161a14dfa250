# Starting inputs of the template target: the template lines of the
# end-to-end fixtures as macro lines (their backslashes doubled, as the
# input's reading wants them), and the templates the listings use with a
# value of each kind. The last byte is the mode: 1 a listing, 3 a listing and
# a template line. usage: template.seeds.sh <dir>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=0
while IFS= read -r line; do
  n=$((n + 1))
  { printf '%s' "$line" | sed 's/\\/\\\\/g'; printf '\\x\003'; } >"$1/line-$n"
done < <(find "$root/tests/e2e" "$root/examples" -iname 'qelt.cfg' -exec cat {} + |
         tr -d '\r' | sed -n 's/^ *\(HEADER\|FOOTER\|DIRHEADER\|DIRFOOTER\) *, *[^,]*, *//Ip' |
         sort -u | head -n 200)
n=0
for t in '\\          \\ ' '######## ' '##_-\\ \\_-## ' '\\          \\ &&' \
         '&\\          \\ &&&&' 'Elapsed time: ###.# sec' '#.## .### ##.' '!&_!_&'; do
  n=$((n + 1))
  # The template, its end, one value: a text, an integer, a number.
  { printf '%s' "$t" | sed 's/\\/\\\\/g'; printf '\\xsome text\\x\000\001\001'; } >"$1/form-$n-text"
  { printf '%s' "$t" | sed 's/\\/\\\\/g'; printf '\\x\001\002\003\004\005\006\007\010\001\001\001'; } >"$1/form-$n-int"
  { printf '%s' "$t" | sed 's/\\/\\\\/g'; printf '\\x\100\111\017\333\002\001\001'; } >"$1/form-$n-float"
done
