#!/usr/bin/env bash
# Installs what is missing, builds wardex and runs it on the bundled example:
# the counter model is read, built and its LTL property and invariant checked
# in a batch run, first with BDDs, then by bounded model checking.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target wardex
./build/wardex -quiet examples/counter/counter.smv
exec ./build/wardex -quiet -bmc -bmc_length 5 examples/counter/counter.smv
