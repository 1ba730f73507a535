#!/usr/bin/env bash
# The monitor service end to end: starts a CORBA naming service (omniNames)
# on a free loopback port, a wardex that builds the SMT monitors of the
# bounded buffer and serves them (serve.cmd), then the JSON-RPC client that
# steps them (client.py); stops the server with SIGTERM and the naming
# service, and removes what it wrote, whatever happened.
#
# Usage: examples/service/run.sh [WARDEX [CORBA_CLIENT]], from the top of the tree
#   (defaults: build/wardex and build/examples/service/service_corba_client;
#   the CORBA client runs when it is built)
set -euo pipefail
cd "$(dirname "$0")/../.."
wardex=$(realpath "${1:-build/wardex}")
corba_client=${2:-build/examples/service/service_corba_client}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Polls until the file has a line matching the pattern (the process that
# writes it still running), for at most $3 seconds.
await_line() {
  local file=$1 pattern=$2 limit=$3 pid=$4 waited=0
  until grep -qE "$pattern" "$file" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "service example: the process stopped before printing \"$pattern\":" >&2
      cat "$file" >&2
      return 1
    fi
    if [ "$waited" -ge $((limit * 10)) ]; then
      echo "service example: no \"$pattern\" after $limit s" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

ns_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir "$work/names"
omniNames -start "$ns_port" -logdir "$work/names" -ORBendPoint "giop:tcp:127.0.0.1:$ns_port" \
  >"$work/names.out" 2>&1 &
pids+=($!)
await_line "$work/names.out" "Initialisation successful|Starting omniNames" 60 "${pids[0]}"

# The server finds the naming service through omniORB's ORBInitRef setting.
ORBInitRef="NameService=corbaloc::127.0.0.1:$ns_port/NameService" \
  "$wardex" -quiet -int -source examples/service/serve.cmd </dev/null \
  >"$work/server.out" 2>"$work/server.err" &
server=$!
pids=("$server" "${pids[@]}")
await_line "$work/server.out" "Starting JSON-RPC 2.0 gateway at TCP 127.0.0.1:[0-9]+" 120 "$server"
port=$(sed -n 's/^Starting JSON-RPC 2.0 gateway at TCP 127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.out")

echo "The bounded buffer's monitors, served over JSON-RPC at 127.0.0.1:$port:"
python3 examples/service/client.py --port "$port"
if [ -x "$corba_client" ]; then
  echo "The same over CORBA, the service found in the naming service as Wardex/Monitor/Buffer:"
  "$corba_client" -ORBInitRef "NameService=corbaloc::127.0.0.1:$ns_port/NameService" Buffer
fi

kill -TERM "$server"
wait "$server" || {
  echo "service example: the server did not stop cleanly:" >&2
  cat "$work/server.err" >&2
  exit 1
}
pids=("${pids[@]:1}")
echo "The server stopped."
