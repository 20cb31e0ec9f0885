#!/bin/bash
# The whole test suite on this machine: dependencies, build, every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-dependencies.sh
. tools/env.sh
tools/build.sh
cd build
ctest --output-on-failure -j 2 --timeout 1800
