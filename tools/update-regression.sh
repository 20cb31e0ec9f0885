#!/bin/bash
# Records the stored results of the regression cases anew from this build.
# Run it only for a deliberate change of behaviour, and review the diff of
# tests/regression/*/expected before committing it.
#   tools/update-regression.sh [CASE ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/env.sh"
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=($(cd "$root/tests/regression" && ls -d */ | tr -d /))
for c in "${cases[@]}"; do
  rm -rf "$root/tests/regression/$c/expected"
  "$root/tests/regression/run_case.sh" "$root/build/morvex" "$root/tests/regression/$c" \
    "$root/build/regression-tables" "$root/tests/regression/$c/expected"
  echo "recorded $c: $(ls "$root/tests/regression/$c/expected" | wc -l) files"
done
