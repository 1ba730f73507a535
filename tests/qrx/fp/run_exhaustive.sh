#!/usr/bin/env bash
# Runs the exhaustive enclosure checks of the floating-point interval
# projections: every enclosure test of the qrx test program in its own
# process with WARDEX_FP_EXHAUSTIVE set, at most JOBS at once, the longest
# first. Prints each part's status, seconds and case counts; exits non-zero
# when a part fails. FILTER (a gtest filter) picks some parts.
#   usage: run_exhaustive.sh QRX_TESTS [JOBS] [LOG_DIR] [FILTER]
set -euo pipefail
prog=$(realpath "${1:?usage: run_exhaustive.sh QRX_TESTS [JOBS] [LOG_DIR] [FILTER]}")
jobs=${2:-3}
logs=${3:-$(mktemp -d)}
filter=${4:-*FpIcpEnclosure*}
mkdir -p "$logs"

# One line per test: suite.name (parameterised names keep their prefix).
parts=$("$prog" --gtest_list_tests --gtest_filter="$filter" | awk '
  /^[^ ]/ { suite = $1; next }
  { print suite $1 }')
# The random Float16 cases take longest; start them first.
parts=$(printf '%s\n' "$parts" | awk '/Float16/ { print; next } { rest = rest $0 "\n" }
  END { printf "%s", rest }')

run_part() {
  local prog=$1 logs=$2 part=$3
  local log="$logs/${part//\//_}.log" start end status=ok
  start=$(date +%s)
  WARDEX_FP_EXHAUSTIVE=1 "$prog" --gtest_filter="$part" >"$log" 2>&1 || status=FAILED
  end=$(date +%s)
  local counts
  counts=$(grep -E ' cases' "$log" | tr '\n' ' ' || true)
  printf '%-8s %6ss  %s  %s\n' "$status" "$((end - start))" "$part" "$counts"
}
export -f run_part

echo "logs in $logs"
printf '%s\n' "$parts" | xargs -P "$jobs" -I{} bash -c 'run_part "$@"' _ "$prog" "$logs" {} |
  tee "$logs/summary.txt"
! grep -q '^FAILED' "$logs/summary.txt"
