#!/bin/sh
# A dedicated server under load: N headless clients join and play, with an
# optional flood of junk datagrams from one source; prints what the run cost.
# Runs only inside the project's private network namespace; every process
# here is bounded in time and stops by itself.
#   tools/netns-run tools/load/server_load.sh BUILD_DIR [KEY=VALUE...]
# BUILD_DIR holds quorl, junk_source and tests/e2e/ or bench/e2e_headless_client.
# Keys (defaults): clients=12 seconds=60 junk=0 (datagrams per second)
#   lag=0 (ms) loss=0 (percent) port=30500 stagger=0.2 (s between joins)
#   out= (folder to keep the logs in; a temporary one by default)
#   quorl= client= junker= (the programs, when not in BUILD_DIR)
# The last line of the output is one "LOAD ..." line of figures:
#   joins tried, welcomed and refused as full (a match takes 12 humans),
#   clients that played to the end, corrections per client-minute, the server's
#   share of one core, its peak memory and its memory after the first
#   minute and at the end (MiB), the 99th-percentile step time (ms), bytes
#   the server sent per client per second, non-finite positions the
#   clients saw, matches ended and summary lines printed, whether the
#   server was still up.
set -u
[ "${QUORL_NETNS:-}" = 1 ] || { echo "run me inside tools/netns-run" >&2; exit 2; }
build=${1:?usage: server_load.sh BUILD_DIR [KEY=VALUE...]}
shift
clients=12 seconds=60 junk=0 lag=0 loss=0 port=30500 stagger=0.2 out=
quorl=$build/quorl client=$build/tests/e2e/e2e_headless_client junker=$build/junk_source
# A build without tests makes the headless client with the benchmarks.
[ -x "$client" ] || client=$build/bench/e2e_headless_client
for kv in "$@"; do
  case $kv in
  clients=* | seconds=* | junk=* | lag=* | loss=* | port=* | stagger=* | out=* | quorl=* | client=* | junker=*)
    eval "${kv%%=*}=\${kv#*=}" ;;
  *) echo "unknown argument: $kv" >&2; exit 2 ;;
  esac
done
for n in "$clients" "$seconds" "$junk" "$port"; do
  case $n in '' | *[!0-9]*) echo "clients, seconds, junk and port are whole numbers" >&2; exit 2 ;; esac
done
for n in "$lag" "$loss" "$stagger"; do
  case $n in '' | *[!0-9.]*) echo "lag, loss and stagger are numbers" >&2; exit 2 ;; esac
done
[ "$clients" -le 16 ] && [ "$seconds" -le 3600 ] && [ "$seconds" -ge 5 ] || {
  echo "at most 16 clients, 5 to 3600 seconds" >&2; exit 2; }
for f in "$quorl" "$client" "$junker"; do [ -x "$f" ] || { echo "missing $f" >&2; exit 2; }; done

if [ -n "$out" ]; then dir=$out; mkdir -p "$dir"; keep=1; else dir=$(mktemp -d); keep=0; fi
srv= junk_pid= pids=
cleanup() {
  for p in $pids $junk_pid; do kill -TERM "-$p" 2>/dev/null; done
  [ -n "$srv" ] && kill -TERM "-$srv" 2>/dev/null && wait "$srv" 2>/dev/null
  [ "$keep" = 1 ] || rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Resident and peak memory of the server in KiB, from /proc.
mem_kib() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$srvq/status" 2>/dev/null; }
# Clock ticks of CPU the server used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$srvq/stat" 2>/dev/null; }
mib() { awk -v k="${1:-0}" 'BEGIN { printf "%.1f", k / 1024 }'; }

limit=$((seconds + 180))
mkdir -p "$dir/home" "$dir/data"
env -i PATH="${PATH:-/usr/bin:/bin}" HOME="$dir/home" XDG_DATA_HOME="$dir/data" QUORL_STEP_TIMES="$dir/steps" \
  timeout -s TERM "$limit" "$quorl" --server --min-players=0 --port="$port" >"$dir/server.out" 2>"$dir/server.err" &
srv=$!
i=0
while ! grep -q '^SERVER telemetry folder: ' "$dir/server.out" 2>/dev/null; do
  i=$((i + 1))
  [ "$i" -gt 200 ] && { echo "server did not start"; cat "$dir/server.out" "$dir/server.err"; exit 1; }
  sleep 0.1
done
# `timeout` runs the server as its child; the figures are the server's own.
srvq=$(pgrep -P "$srv" -x quorl || echo "$srv")
hz=$(getconf CLK_TCK)
t0=$(date +%s.%N)
c0=$(cpu_ticks)

if [ "$junk" -gt 0 ]; then
  timeout -s TERM $((seconds + 120)) "$junker" --port="$port" --rate="$junk" --seconds=$((seconds + 60)) >"$dir/junk.out" 2>&1 &
  junk_pid=$!
  sleep 1
fi

k=1
while [ "$k" -le "$clients" ]; do
  timeout -s TERM $((seconds + 150)) "$client" --address=127.0.0.1:"$port" --name="Load_$k" --play="$seconds" \
    --min-others=0 --wait-play=120 --lag="$lag" --loss="$loss" >"$dir/client_$k.out" 2>&1 &
  pids="$pids $!"
  k=$((k + 1))
  sleep "$stagger"
done

# Resident memory once a minute, for the record.
( m=0; while [ "$m" -lt $((seconds / 60 + 3)) ] && kill -0 "$srvq" 2>/dev/null; do
    echo "$((m)) $(mem_kib VmRSS)"; m=$((m + 1)); sleep 60; done ) >"$dir/memory" 2>/dev/null &
sampler=$!
# Memory one minute into play (or at the end of a shorter run).
first=60
[ "$seconds" -lt 60 ] && first=$seconds
sleep "$first"
mem_1=$(mem_kib VmRSS)
for p in $pids; do wait "$p"; done
pids=
mem_end=$(mem_kib VmRSS)
peak=$(mem_kib VmHWM)
c1=$(cpu_ticks)
t1=$(date +%s.%N)
up=no
kill -0 "$srvq" 2>/dev/null && up=yes
[ -n "$junk_pid" ] && { kill -TERM "$junk_pid" 2>/dev/null; wait "$junk_pid" 2>/dev/null; junk_pid=; }
kill -TERM "$srv" 2>/dev/null
wait "$srv" 2>/dev/null
srv=
kill "$sampler" 2>/dev/null

cat "$dir"/client_*.out | grep '^CLIENT figures: ' | sed 's/^CLIENT figures: //'
[ -s "$dir/junk.out" ] && cat "$dir/junk.out"
steps=$(cat "$dir/steps" 2>/dev/null)
[ -n "$steps" ] && echo "STEPS $steps"

welcomed=$(grep -l '^CLIENT welcomed' "$dir"/client_*.out 2>/dev/null | wc -l)
played=$(grep -l '^CLIENT played' "$dir"/client_*.out 2>/dev/null | wc -l)
refused=$(grep -l '^CLIENT not welcomed: That match is full' "$dir"/client_*.out 2>/dev/null | wc -l)
# Corrections per client-minute over every client that played.
cpm=$(cat "$dir"/client_*.out | sed -n 's/^CLIENT figures: .* played_s=\([0-9.]*\) corrections=\([0-9]*\) .*/\1 \2/p' |
  awk '{ s += $1; c += $2 } END { if (s > 0) printf "%.2f", 60 * c / s; else print "none" }')
bps=$(cat "$dir"/client_*.out | sed -n 's/^CLIENT figures: .* bytes_in_per_s=\([0-9]*\) .*/\1/p' |
  awk '{ s += $1; n++ } END { if (n) printf "%d", s / n; else print "none" }')
nonfinite=$(cat "$dir"/client_*.out | sed -n 's/^CLIENT figures: .* nonfinite=\([0-9]*\).*/\1/p' |
  awk '{ s += $1 } END { print s + 0 }')
cpu=$(awk -v a="${c0:-0}" -v b="${c1:-0}" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
  'BEGIN { printf "%.1f", 100 * (b - a) / hz / (t1 - t0) }')
p99=$(echo "$steps" | sed -n 's/.*p99_ms=\([0-9.]*\).*/\1/p')
ended=$(cat "$dir"/data/quorl/telemetry/match_*.jsonl 2>/dev/null | grep -c '"ev":"match_end"')
pillars=$(grep -c '^PILLARS ' "$dir/server.out")
echo "LOAD clients=$clients seconds=$seconds junk_per_s=$junk lag_ms=$lag loss_pct=$loss" \
  "joins_tried=$clients welcomed=$welcomed refused_full=$refused played=$played corrections_per_client_min=$cpm" \
  "server_cpu_pct=$cpu peak_mem_mib=$(mib "$peak") mem_1min_mib=$(mib "$mem_1") mem_end_mib=$(mib "$mem_end")" \
  "step_p99_ms=${p99:-none} bytes_per_client_s=$bps nonfinite=$nonfinite matches_ended=$ended pillars_lines=$pillars" \
  "server_up=$up"
