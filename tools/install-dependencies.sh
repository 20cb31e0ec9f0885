#!/bin/bash
# Installs what a fresh Debian 12 machine lacks to build, test and run Morvex,
# and clang with its runtime libraries for the coverage-guided fuzz run of the
# input reader (optional: the normal build and the tests do not need clang).
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev googletest libbenchmark-dev
          pvm pvm-dev libpvm3 libopenmpi-dev openmpi-bin gnuplot-nox python3 hostname)
fuzzing=(clang libclang-rt-14-dev)
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
mapfile -t needed < <(missing "${packages[@]}")
mapfile -t optional < <(missing "${fuzzing[@]}")
if ((${#needed[@]} + ${#optional[@]})); then $SUDO apt-get update -qq; fi
if ((${#needed[@]})); then $SUDO apt-get install -y -qq "${needed[@]}"; fi
if ((${#optional[@]})); then
  $SUDO apt-get install -y -qq "${optional[@]}" ||
    echo "# clang's libFuzzer is not available: the fuzz target keeps its own mutation loop" >&2
fi
