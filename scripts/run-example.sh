#!/usr/bin/env bash
# Installs what is missing, builds wardex and runs it on the bundled example:
# the counter model is read, encoded and built by a command script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target wardex
exec ./build/wardex -source examples/counter/read.cmd
