#!/usr/bin/env bash
# Runs the differential of SMT BMC and SBMC against z3's unrolling
# (QrxBmcTotality in the extended checker's tests) on more generated
# machines than the test run takes: each shift of the seeds is 40 machines.
#
# Usage: scripts/bmc_totality_soak.sh [BUILD_DIR] [SHIFTS]   (defaults: build 25)
set -u
build=${1:-build}
shifts=${2:-25}
failed=0
for ((s = 1; s <= shifts; ++s)); do
  if ! WARDEX_BMC_TOTALITY_SEED=$s "$build/tests/caldra_tests" \
    --gtest_filter='Rounds/QrxBmcTotality.*' --gtest_brief=1 >"/tmp/bmc_totality_$s.log" 2>&1; then
    echo "seed shift $s: failures, see /tmp/bmc_totality_$s.log"
    failed=$((failed + 1))
  fi
done
echo "$((shifts * 40)) machines, $failed of $shifts shifts with failures"
[ "$failed" -eq 0 ]
