#!/usr/bin/env bash
# Starts and stops monitor_server many times in a row (SIGTERM as soon as
# the port is printed, or after a client's traffic, in turn) and fails
# unless every server returned to the prompt and the shell quit with 0.
#
#   scripts/monitor-server-stops.sh [BUILD_DIR] [COUNT]   # defaults: build 200
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
STOPS=${2:-200} exec python3 "$root/tests/wardex/network/monitor_server_test.py" stops \
  "$build/wardex" "$build/tests/monitor_client"
