#!/bin/sh
# A dedicated server and two diagnostic clients, a shooter and a runner,
# inside tools/netns-run in real time:
#   diag_net_case.sh CHECKER QUORL PORT
# Passes when both clients' checks pass and the server saw both joins.
set -u
check=$1 quorl=$2 port=$3
dir=$(mktemp -d) || exit 1
srv=
cleanup() {
  [ -n "$srv" ] && kill -TERM "$srv" 2>/dev/null && wait "$srv" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM
XDG_DATA_HOME=$dir timeout 120 "$quorl" --server --mode=ffa --port="$port" >"$dir/server.txt" 2>&1 &
srv=$!
i=0
while ! grep -q '^SERVER ready' "$dir/server.txt" && [ $i -lt 200 ]; do i=$((i+1)); sleep 0.1; done
python3 "$check" "$quorl" 90 shooter --realtime -- --port="$port" --dur=20 >"$dir/shooter.txt" 2>&1 &
a=$!
python3 "$check" "$quorl" 90 runner --realtime -- --port="$port" --dur=20 >"$dir/runner.txt" 2>&1 &
b=$!
wait $a
wait $b
echo "shooter: $(cat "$dir/shooter.txt")"
echo "runner: $(cat "$dir/runner.txt")"
joins=$(grep -c '^SERVER join: ' "$dir/server.txt")
echo "server joins: $joins"
if grep -q 'CHECK OK' "$dir/shooter.txt" && grep -q 'CHECK OK' "$dir/runner.txt" && [ "$joins" -ge 2 ]; then
  echo "NET CASE OK"
fi
