#!/bin/bash
# Runs the calibration cases against the public measurements and writes
# docs/validation.md with its plots (docs/validation/*.png).
#   tools/validate.sh [--quick] [CALIBRATION_DIR]
# CALIBRATION_DIR defaults to ../shared/data/calibration beside the
# repository. --quick runs a tenth of the ions (a first look, not the report).
# The tables are cached in build/validation-tables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=()
if [ "${1:-}" = --quick ]; then quick=(--quick); shift; fi
calibration=${1:-$root/../shared/data/calibration}
[ -d "$calibration" ] || { echo "validate.sh: no calibration folder $calibration; give it as an argument" >&2; exit 2; }
"$root/tools/install-dependencies.sh"
. "$root/tools/env.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target morvex-series
tables=$root/build/validation-tables
mkdir -p "$tables"
cp -n "$root"/Tables/*.den "$tables/"
export TABLES3DDIR=$tables/ EDTDIR=$tables/
python3 "$root/tools/validation.py" "$root/build/morvex-series" "$calibration" "$root/docs/validation.md" "${quick[@]}"
echo "validate.sh: wrote $root/docs/validation.md"
