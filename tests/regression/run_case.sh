#!/bin/bash
# Runs one regression case: its input with one worker on a PVM daemon of its
# own, fixed seeds, small uniform density tables, and the collision and
# stopping tables cached in TABLES (shared between cases). Leaves in OUT the
# files that are compared: the output folder's files and the cross sections.
#   run_case.sh MORVEX CASE_DIR TABLES OUT
set -euo pipefail
morvex=$1 case_dir=$2 tables=$3 out=$4
work=$(mktemp -d)
export PVM_TMP=$work/pvm PVM_ALLOW_ROOT=1 PVM_ROOT=${PVM_ROOT:-/usr/lib/pvm3}
trap 'sh -c "echo halt | pvm" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir -p "$work/pvm" "$work/Tables" "$tables" "$out"
# A uniform electron density in the silicon cell spares building the real one.
printf 'uniform density\n\n5.431 2 5.431 2 5.431 2\n0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n' > "$work/Tables/EDT_Si"
cp "$case_dir/in.txt" "$work/in.txt"
echo "$(hostname) 1" > "$work/load"
status=0
(cd "$work" && TABLES3DDIR=$tables/ EDTDIR=$work/Tables/ "$morvex" in.txt </dev/null >"$work/stdout" 2>"$work/stderr") || status=$?
if [ "$status" != 0 ]; then
  echo "run_case: $case_dir ended with status $status" >&2
  cat "$work/stderr" >&2
  echo "run_case: the end of the PVM log:" >&2
  tail -n 30 "$work/pvm/pvml."* >&2 2>/dev/null || true
  exit 1
fi
# Images and the elapsed time change from run to run, and the lock names the
# process; everything else may not. The summary (it holds the time taken) and
# the CSV copies of the profiles are left out: the profiles they repeat are
# compared, and their own content is tested by tests/output/profile_summary_test.cpp.
# The per-ion lines (ions_*.txt) were never compared, when they were printed.
find "$work/Din.txt" -maxdepth 1 -type f ! -name '*.png' ! -name '*.ps' ! -name '.morvex.lock' \
  ! -name 'summary.json' ! -name 'profile_*.csv' ! -name 'ions_*.txt' -exec cp {} "$out/" \;
cp "$work/CrossSectionMartin_vs_Energy" "$out/"
