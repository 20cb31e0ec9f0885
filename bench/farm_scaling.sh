#!/bin/bash
# How the farm scales: the same input (boron 15 keV into (100) silicon at 7
# degrees, ions only) run with one worker and with two, each after a warm-up
# that makes the tables; prints ions per second of wall time for both and
# their ratio. Needs two free processors for a meaningful ratio.
#   bench/farm_scaling.sh [IONS] [IONS_PER_BATCH] [MORVEX]
# Needs a build in build/ and PVM (tools/install-dependencies.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ions=${1:-2000}
per_batch=${2:-1}
morvex=${3:-$root/build/morvex}
. "$root/bench/farm_work_folder.sh"

run() {  # workers ions -> wall seconds
  echo "$(hostname) $1" > "$work/load"
  sed "s/IONS/$2/" > "$work/in.txt" <<INPUT
Atom B 5 11.009 1480
Atom Si 14 28.086 645
LatticeParameter 5.431 5.431 5.431
XTal 2 6 0.00 0.00 0.00 15.0
XTal 2 6 0.25 0.25 0.25 15.0
ENERGY 15000
Miller 0
Tha 7
Phi 22
Divergence 0.5
Temperature 300
NumberOfImplants IONS
IonsPerBatch $per_batch
INPUT
  (cd "$work" && /usr/bin/time -f "%e" -o "$work/time" "$morvex" in.txt >/dev/null 2>&1)
  cat "$work/time"
}

run 2 20 >/dev/null   # tables and daemon warm
one=$(run 1 "$ions")
two=$(run 2 "$ions")
echo "ions=$ions IonsPerBatch=$per_batch one_worker_ions_per_s=$(awk "BEGIN{print int($ions / $one)}") two_workers_ions_per_s=$(awk "BEGIN{print int($ions / $two)}") ratio=$(awk "BEGIN{printf \"%.2f\", $one / $two}")"
