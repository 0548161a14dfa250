# Starting inputs of diz_fuzz: small archives of each format, made by the
# diz_seeds program of the fuzz build. usage: diz_fuzz.seeds.sh <dir>
set -euo pipefail
"$FUZZ_BUILD/fuzz/diz_seeds" "$1"
