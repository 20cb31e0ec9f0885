#!/bin/bash
# Installs what a fresh Debian 12 machine lacks to build, test and run Morvex.
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev googletest libbenchmark-dev
          pvm pvm-dev libpvm3 gnuplot-nox python3 hostname)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi
