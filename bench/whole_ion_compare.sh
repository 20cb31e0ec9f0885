#!/bin/bash
# Whole-ion figures of two builds side by side: their bench_whole_ion_bench
# binaries alternated ROUNDS times (the host is shared: single runs scatter),
# the median ions per CPU second of each case, and the collisions and flights
# per ion of the first round.
#   bench/whole_ion_compare.sh BEFORE_BENCH AFTER_BENCH [ROUNDS] [IONS]
set -euo pipefail
before=$1 after=$2 rounds=${3:-3} ions=${4:-150}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for r in $(seq "$rounds"); do
  MORVEX_BENCH_IONS=$ions "$before" 2>/dev/null | grep '^WholeIons' | sed 's/  */ /g' > "$out/before.$r"
  MORVEX_BENCH_IONS=$ions "$after" 2>/dev/null | grep '^WholeIons' | sed 's/  */ /g' > "$out/after.$r"
done
field() {  # field NAME CASE FILES...: the values of one counter of one case
  local name=$1 case=$2; shift 2
  cat "$@" | grep "$case/" | grep -o "$name=[0-9.k]*" | cut -d= -f2
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
echo "case | ions/cpu_s before -> after | collisions/ion before / after | flights/ion before / after"
for case in implant:0/level:1 implant:1/level:1 implant:2/level:1 implant:0/level:2 implant:1/level:2 implant:2/level:2; do
  b=$(field ions/cpu_s "$case" "$out"/before.* | median)
  a=$(field ions/cpu_s "$case" "$out"/after.* | median)
  echo "$case | $b -> $a ($(awk -v b="$b" -v a="$a" 'BEGIN {printf "%.2f", a / b}') x)" \
    "| $(field collisions/ion "$case" "$out/before.1") / $(field collisions/ion "$case" "$out/after.1")" \
    "| $(field flights/ion "$case" "$out/before.1") / $(field flights/ion "$case" "$out/after.1")"
done
