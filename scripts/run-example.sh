#!/usr/bin/env bash
# Installs what is missing, builds wardex and runs it on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target wardex
# The example shows the banner, the version and the usage text; printing the
# usage ends with status 2 by design.
status=0
./build/wardex $(cat examples/hello/args) || status=$?
[ "$status" -eq 2 ]
