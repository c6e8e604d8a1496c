#!/bin/sh
# A hosts a match from its menu and B joins it, two game clients (the e2e
# driver under xvfb-run), run inside tools/netns-run.
#   host_case.sh HOW DRIVER OUT
# HOW: lan (B joins from its LAN list), code (B types A's room code) or
# address (B types the namespace's address with the game's port).
# Prints B's and A's lines and both exit codes. Every process runs under
# `timeout`; A's group is killed on every way out.
set -u
how=$1 driver=$2 out_dir=$3
dir=$(mktemp -d) || exit 1
a=
cleanup() {
  [ -n "$a" ] && kill -TERM "-$a" 2>/dev/null && wait "$a" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
mkdir -p "$dir/a" "$dir/b"

XDG_DATA_HOME="$dir/a" timeout -s TERM 280 xvfb-run -a -s "-screen 0 1280x720x24" \
  "$driver" --out="$out_dir" --host --name=Ay --expect=Bee --tag="$how" >"$dir/a.out" 2>&1 &
a=$!
i=0
while ! grep -q '^E2E host code=' "$dir/a.out" 2>/dev/null; do
  i=$((i + 1))
  if [ "$i" -gt 1500 ] || ! kill -0 "$a" 2>/dev/null; then
    echo "A did not host"; cat "$dir/a.out"; exit 1
  fi
  sleep 0.1
done
code=$(sed -n 's/^E2E host code=//p' "$dir/a.out")
case $how in
lan) join="--join-lan" ;;
code) join="--join=$code" ;;
address) join="--join=10.254.0.1:24565" ;;
*) echo "unknown case $how"; exit 2 ;;
esac
XDG_DATA_HOME="$dir/b" timeout -s TERM 200 xvfb-run -a -s "-screen 0 1280x720x24" \
  "$driver" --out="$out_dir" "$join" --name=Bee --expect=Ay --tag="$how" >"$dir/b.out" 2>&1
echo "b_exit=$?"
wait "$a"
echo "a_exit=$?"
a=
sed 's/^/b:/' "$dir/b.out"
sed 's/^/a:/' "$dir/a.out"
