#!/bin/bash
# Whole-ion figures of two builds side by side: their bench_whole_ion_bench
# binaries alternated ROUNDS times on one processor, the median ions per CPU
# second of each case, the median of the rounds' after/before ratios with the
# lowest and highest of them (how far the host let the rounds spread), and the
# collisions and flights per ion of the first round.
#   bench/whole_ion_compare.sh BEFORE_BENCH AFTER_BENCH [ROUNDS] [IONS]
# Both builds run on processor MORVEX_BENCH_CPU (default: the last one): on a
# shared virtual machine the processors differ by up to a quarter in speed, and
# a run that lands now on one, now on the other, hides a change of 10 %. Set
# MORVEX_BENCH_CPU=any to leave the choice to the system.
set -euo pipefail
before=$1 after=$2 rounds=${3:-3} ions=${4:-150}
cpu=${MORVEX_BENCH_CPU:-$(($(nproc) - 1))}
pin=()
if [ "$cpu" != any ] && command -v taskset > /dev/null; then pin=(taskset -c "$cpu"); fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for r in $(seq "$rounds"); do
  MORVEX_BENCH_IONS=$ions "${pin[@]}" "$before" 2>/dev/null | grep '^WholeIons' | sed 's/  */ /g' > "$out/before.$r"
  MORVEX_BENCH_IONS=$ions "${pin[@]}" "$after" 2>/dev/null | grep '^WholeIons' | sed 's/  */ /g' > "$out/after.$r"
done
field() {  # field NAME CASE FILES...: the values of one counter of one case, its k (1000) written out
  local name=$1 case=$2; shift 2
  cat "$@" | grep "$case/" | grep -o "$name=[0-9.k]*" | cut -d= -f2 |
    awk '{v = $1; if (sub(/k$/, "", v)) v *= 1000; print v}'
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratios() {  # ratios CASE: after/before of each round, the pair that ran back to back
  for r in $(seq "$rounds"); do
    awk -v b="$(field ions/cpu_s "$1" "$out/before.$r")" -v a="$(field ions/cpu_s "$1" "$out/after.$r")" \
      'BEGIN {printf "%.3f\n", a / b}'
  done
}
echo "processor: ${cpu}; case | ions/cpu_s before -> after (median of round ratios, their range) | collisions/ion before / after | flights/ion before / after"
for case in implant:0/level:1 implant:1/level:1 implant:2/level:1 implant:0/level:2 implant:1/level:2 implant:2/level:2; do
  b=$(field ions/cpu_s "$case" "$out"/before.* | median)
  a=$(field ions/cpu_s "$case" "$out"/after.* | median)
  r=$(ratios "$case" | sort -n)
  echo "$case | $b -> $a ($(median <<< "$r") x, rounds $(head -1 <<< "$r") to $(tail -1 <<< "$r"))" \
    "| $(field collisions/ion "$case" "$out/before.1") / $(field collisions/ion "$case" "$out/after.1")" \
    "| $(field flights/ion "$case" "$out/before.1") / $(field flights/ion "$case" "$out/after.1")"
done
