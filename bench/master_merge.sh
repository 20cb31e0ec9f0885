#!/bin/bash
# The master's own cost: a farm of two workers whose ions stop at once (5 eV
# boron), so the time is the protocol and the master's merge and output.
# Prints ions per second of wall time and of the master's own CPU time (what
# it can serve when the machine is not shared), the master's peak memory
# for each run, and the memory per ion between the two sizes.
#   bench/master_merge.sh [IONS_SMALL] [IONS_LARGE] [REINTERVAL] [IONS_PER_BATCH] [MORVEX]
# Needs a build in build/ and PVM (tools/install-dependencies.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
small=${1:-10000}
large=${2:-100000}
interval=${3:-100}
per_batch=${4:-1}
morvex=${5:-$root/build/morvex}
. "$root/bench/farm_work_folder.sh"
echo "$(hostname) 2" > "$work/load"

run() {  # ions -> "seconds peak_kB cpu_seconds"
  sed "s/IONS/$1/" > "$work/in.txt" <<INPUT
Atom B 5 11.009 1480
Atom Si 14 28.086 645
ENERGY 5 eV
NumberOfImplants IONS
REThreshold $interval
REInterval $interval
IonsPerBatch $per_batch
INPUT
  (cd "$work" && /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$morvex" in.txt >/dev/null 2>&1)
  awk '{print $1, $2, $3 + $4}' "$work/time"
}

run 10 >/dev/null   # tables and daemon warm
read -r s1 m1 c1 < <(run "$small")
read -r s2 m2 c2 < <(run "$large")
echo "ions=$small REInterval=$interval IonsPerBatch=$per_batch wall_s=$s1 ions_per_s=$(awk "BEGIN{print int($small / $s1)}") ions_per_master_cpu_s=$(awk "BEGIN{print int($small / $c1)}") peak_kB=$m1"
echo "ions=$large REInterval=$interval IonsPerBatch=$per_batch wall_s=$s2 ions_per_s=$(awk "BEGIN{print int($large / $s2)}") ions_per_master_cpu_s=$(awk "BEGIN{print int($large / $c2)}") peak_kB=$m2"
echo "master bytes per ion: $(awk "BEGIN{print int(($m2 - $m1) * 1024 / ($large - $small))}")"
