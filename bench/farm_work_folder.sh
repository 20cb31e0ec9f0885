# Sourced by the farm benchmarks (after `root` is set): a run folder of its
# own in $work with a private PVM daemon (halted and removed at exit), table
# caches, and a uniform electron density for silicon, which spares building
# the real one (the cost of a step is the same).
. "$root/tools/env.sh"
work=$(mktemp -d)
trap 'PVM_TMP=$work/pvm sh -c "echo halt | pvm" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir -p "$work/pvm" "$work/Tables" "$work/cache"
printf 'uniform density\n\n5.431 2 5.431 2 5.431 2\n0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n' > "$work/Tables/EDT_Si"
export PVM_TMP=$work/pvm TABLES3DDIR=$work/cache/ EDTDIR=$work/Tables/
