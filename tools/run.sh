#!/bin/bash
# Runs a simulation on this machine: installs what is missing, builds, and
# runs INPUT in the folder RUNDIR (default: run/ in the repository), giving it
# a "load" for this host when the folder has none. The master starts a PVM
# daemon itself when none runs; this script halts that daemon after the run,
# and leaves one that was running before it alone.
#   tools/run.sh examples/B_Si_7tilt.in [RUNDIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
input=${1:?usage: tools/run.sh INPUT [RUNDIR]}
input=$(cd "$(dirname "$input")" && pwd)/$(basename "$input")
rundir=${2:-$root/run}
"$root/tools/install-dependencies.sh"
. "$root/tools/env.sh"
# Only the programs this script runs: the tests and benchmarks are
# tools/test.sh's to build.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target morvex morvex-tables
mkdir -p "$rundir"
cp "$input" "$rundir/"
cd "$rundir"
[ -f load ] || echo "$(hostname) $(nproc)" > load
export TABLES3DDIR=${TABLES3DDIR:-$root/Tables/}
export EDTDIR=${EDTDIR:-$root/Tables/}
name=$(basename "$input")
if [ -x "$root/build/morvex-tables" ]; then "$root/build/morvex-tables" "$name"; fi
# The daemon's address file says whether one runs for this user.
daemon_file=${PVM_TMP:-/tmp}/pvmd.$(id -u)
daemon_before=0
[ -e "$daemon_file" ] && daemon_before=1
status=0
"$root/build/morvex" "$name" || status=$?
if [ "$daemon_before" = 0 ] && [ -e "$daemon_file" ]; then
  # In a subshell: halting ends the console too, and its shell would say "Terminated".
  (echo halt | pvm) >/dev/null 2>&1 || true
fi
exit "$status"
