#!/bin/sh
# One dedicated-server case of the e2e tests, run inside tools/netns-run.
#   server_case.sh CASE QUORL PORT [CLIENT [OUT]]
# CASE:
#   bots     the server alone, with no display, sound device or session in its
#            environment: prints its telemetry's first line and what it wrote
#            on stderr while it ran
#   address  a headless client joins by 127.0.0.1:PORT, plays and leaves
#   code     the same, by the first room code the server printed
#   pillars  a match with limit 0 (the first kill ends it): the PILLARS line
#   menu     the game client (CLIENT, a display-less driver run under xvfb-run
#            with its PNGs in OUT) types 127.0.0.1:PORT on its online screen,
#            joins, sees the others and leaves from its menu
#   voice    a free-for-all: B listens with voice on, C with voice off, then
#            A talks; the listeners' reports, B's first
# Every process started here runs under `timeout`, which puts it in a process
# group of its own; the server's group is killed on every way out, and the
# time limit ends it even when this script is killed outright.
set -u
case_name=$1 quorl=$2 port=$3 client=${4:-} out_dir=${5:-}
dir=$(mktemp -d) || exit 1
srv=
cleanup() {
  if [ -n "$srv" ]; then
    kill -TERM "-$srv" 2>/dev/null
    # A sanitizer build's leak check at exit can hang under heavy load (its
    # tracer never sees the process stop); after 10 s the group is killed
    # rather than holding the test to its time limit.
    ( sleep 10; kill -KILL "-$srv" 2>/dev/null ) &
    dog=$!
    wait "$srv" 2>/dev/null
    kill "$dog" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Waits up to $2 tenths of a second for the pattern $1 in the server's output.
wait_for() {
  i=0
  while ! grep -q "$1" "$dir/out" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -gt "$2" ] && return 1
    kill -0 "$srv" 2>/dev/null || return 1
    sleep 0.1
  done
}

# The server's environment: nothing of a desktop session, only a data folder.
mkdir -p "$dir/data" "$dir/home"
start_server() {
  env -i PATH="${PATH:-/usr/bin:/bin}" HOME="$dir/home" XDG_DATA_HOME="$dir/data" \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    timeout -s TERM "$1" "$quorl" --server --min-players=0 --port="$port" "$2" >"$dir/out" 2>"$dir/err" &
  srv=$!
  if ! wait_for '^SERVER telemetry folder: ' 150; then
    echo "server did not start"; cat "$dir/out" "$dir/err"; exit 1
  fi
}

case $case_name in
bots)
  start_server 20 --bots=1
  tel="$dir/data/quorl/telemetry"
  i=0
  while ! grep -qs '"match_start"' "$tel"/match_*.jsonl; do
    i=$((i + 1))
    [ "$i" -gt 50 ] && { echo "no match started"; cat "$dir/out" "$dir/err"; exit 1; }
    sleep 0.1
  done
  head -n 1 "$tel"/match_*.jsonl
  kill -0 "$srv" 2>/dev/null && echo "server running"
  echo "stderr_bytes=$(wc -c <"$dir/err")"
  ;;
address | code)
  start_server 40 --bots=1
  if [ "$case_name" = address ]; then
    target="--address=127.0.0.1:$port"
  else
    c=$(sed -n 's/^SERVER room code(s): \([^,]*\).*/\1/p' "$dir/out")
    [ -n "$c" ] || { echo "no room code"; cat "$dir/out"; exit 1; }
    target="--code=$c"
  fi
  echo "joining with $target"
  timeout -s TERM 30 "$client" "$target" --name=Tester --play=3 --min-others=11
  echo "client_exit=$?"
  # The server noticed the leave and goes on.
  wait_for '^SERVER leave: ' 30
  sleep 0.3
  grep '^SERVER join: \|^SERVER leave: ' "$dir/out"
  kill -0 "$srv" 2>/dev/null && echo "server running"
  ;;
menu)
  start_server 200 --bots=1
  timeout -s TERM 180 xvfb-run -a -s "-screen 0 1280x720x24" "$client" --out="$out_dir" --join=127.0.0.1:$port
  echo "client_exit=$?"
  wait_for '^SERVER leave: ' 50
  grep '^SERVER join: \|^SERVER leave: ' "$dir/out"
  kill -0 "$srv" 2>/dev/null && echo "server running"
  ;;
pillars)
  start_server 60 --limit=0
  if wait_for '^PILLARS ' 450; then grep '^PILLARS ' "$dir/out"; else echo "no PILLARS line"; fi
  kill -0 "$srv" 2>/dev/null && echo "server running"
  ;;
voice)
  start_server 90 --mode=ffa
  # Waits up to $2 tenths of a second for the pattern $1 in the file $3.
  wait_in() {
    i=0
    while ! grep -q "$1" "$3" 2>/dev/null; do
      i=$((i + 1))
      [ "$i" -gt "$2" ] && return 1
      sleep 0.1
    done
  }
  timeout -s TERM 60 "$client" --address=127.0.0.1:$port --name=Voice_B --voice=listen >"$dir/b" 2>&1 &
  b=$!
  timeout -s TERM 60 "$client" --address=127.0.0.1:$port --name=Voice_C --voice=off >"$dir/c" 2>&1 &
  c=$!
  wait_in '^CLIENT welcomed' 200 "$dir/b" && wait_in '^CLIENT welcomed' 200 "$dir/c" || echo "listeners not welcomed"
  # Both listeners' matches exist a moment after their welcome.
  sleep 1.5
  timeout -s TERM 30 "$client" --address=127.0.0.1:$port --name=Voice_A --voice=talk >"$dir/a" 2>&1
  echo "talker_exit=$?"
  wait "$b"; echo "listener_exit=$?"
  wait "$c"; echo "off_exit=$?"
  grep '^CLIENT voice' "$dir/a" "$dir/b" "$dir/c" | sed 's|^[^:]*/||'
  ;;
*)
  echo "unknown case $case_name"; exit 2
  ;;
esac
