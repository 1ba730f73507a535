#!/usr/bin/env bash
# Runs examples/service/run.sh as the run command does and compares what it
# prints with examples/service/expected_output.txt (the gateway's port, which
# the system chooses, as @PORT@); then checks that neither the server nor the
# naming service it started is still running (its session is empty).
# Usage: service_example_test.sh WARDEX CORBA_CLIENT, from the top of the tree
set -u
wardex=$1
client=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# In a session of its own, so that what it leaves behind can be found.
setsid bash examples/service/run.sh "$wardex" "$client" >"$out" 2>&1 &
sid=$!
wait "$sid"
status=$?
sed -i 's/127\.0\.0\.1:[0-9]*:$/127.0.0.1:@PORT@:/' "$out"
if [ "$status" -ne 0 ]; then
  echo "run.sh ended with $status:"
  cat "$out"
  exit 1
fi
diff -u --label expected --label actual examples/service/expected_output.txt "$out" || exit 1
if left=$(pgrep -a -s "$sid"); then
  echo "processes of the example still running:"
  echo "$left"
  exit 1
fi
echo "service example: every verdict as expected"
