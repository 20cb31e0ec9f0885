#!/bin/bash
# Records the reference depth profiles that tests/simulation/ion_profiles_test.cpp
# compares the engine with: whole ions of three implants (B 15 keV 7 deg into
# (100) Si, the same into amorphous Si, As 15 keV along [100]), run by
# tools/depth_profile.cpp built against the library of the given tree.
#
# The stored profiles were made once with the engine before its partner search
# drew thermal displacements lazily (commit 299774d), 15000 ions per case,
# seeds 4711 2023, so that later engines are checked against it:
#   tools/record-depth-profiles.sh /path/to/tree-at-299774d /path/to/its/build [ions]
# Needs the tree's build (libmorvexlib.a) and writes tests/simulation/depth-profiles/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$(cd "${1:?source tree}" && pwd)
build=$(cd "${2:?its build folder}" && pwd)
ions=${3:-15000}
tables=${MORVEX_PROFILE_TABLES:-$build/profile-tables}
mkdir -p "$tables" "$root/tests/simulation/depth-profiles"
cp -n "$tree"/Tables/*.den "$tables"/ 2>/dev/null || true
program=$(mktemp -d)/depth_profile
frame=()
if grep -rq gCrystalFrame "$tree/src"; then frame=(-DMORVEX_GLOBAL_FRAME); fi
g++ -std=c++20 -O2 "${frame[@]}" -I "$tree/src" "$root/tools/depth_profile.cpp" "$build/libmorvexlib.a" -lpvm3 -o "$program"
export TABLES3DDIR="$tables/" EDTDIR="$tables/"
for c in b7 bamorphous as0; do
  "$program" "$c" "$ions" 4711 2023 2>/dev/null > "$root/tests/simulation/depth-profiles/$c.txt" &
done
wait
head -n1 "$root"/tests/simulation/depth-profiles/*.txt
