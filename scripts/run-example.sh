#!/usr/bin/env bash
# Installs what building and running wardex needs (not the test packages),
# builds wardex and runs it on the bundled examples:
# the counter model is read, built and its LTL property and invariant checked
# in a batch run, first with BDDs, then by bounded model checking; then the
# request/grant model's two LTL properties are monitored over a script of
# observations, with the verdict of every heartbeat shown; last, the SMT
# monitors of an integer-valued bounded buffer are served to other processes
# and stepped by a JSON-RPC client and a CORBA client (examples/service).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build run
if [ ! -x build/wardex ]; then
  echo "run-example: building wardex; the first build takes a few minutes (later runs reuse it)"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARDEX_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target wardex service_corba_client
./build/wardex -quiet examples/counter/counter.smv
./build/wardex -quiet -bmc -bmc_length 5 examples/counter/counter.smv
./build/wardex -quiet -source examples/reqgrant/monitor.cmd examples/reqgrant/reqgrant.smv </dev/null
exec bash examples/service/run.sh build/wardex build/examples/service/service_corba_client
