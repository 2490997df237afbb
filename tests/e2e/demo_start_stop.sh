#!/usr/bin/env bash
# scripts/run-demo starts the whole demo world and the client, and leaves nothing behind, twice in
# a row: once ended by NIMBRA_DEMO_SECONDS (with impaired uplinks), once by Ctrl-C (SIGINT) while
# the client runs and a woken battery camera too. After each run no namespace, no process and no
# listening port is left.
# usage: demo_start_stop.sh BUILD_DIR
set -euo pipefail
BUILD=$1
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d -p "${NIMBRA_TEST_TMP:-/tmp}" startstop.XXXXXX)
LEFTOVER='nimbra|Xvfb|xvfb-run|impair|setsid'

fail() { echo "FAIL: $*" >&2; [ -f "$WORK/out" ] && cat "$WORK/out" >&2; exit 1; }

demo() {
  env -u DISPLAY -u WAYLAND_DISPLAY NIMBRA_DEMO_BUILD="$BUILD" "$@" "$ROOT/scripts/run-demo"
}

# wait_for FILE PATTERN SECONDS
wait_for() {
  local deadline=$((SECONDS + $3))
  until grep -q -- "$2" "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "no '$2' within $3 s"
    sleep 0.1
  done
}

check_clean() {
  local left
  left=$(ip netns list)
  [ -z "$left" ] || fail "$1: namespaces left: $left"
  left=$(ps -eo pid=,comm= | grep -E "$LEFTOVER" || true)
  [ -z "$left" ] || fail "$1: processes left: $left"
  left=$(ss -Hlntu)
  [ -z "$left" ] || fail "$1: ports left: $left"
  grep -q "run-demo: stopped" "$WORK/out" || fail "$1: no cleanup line"
}

# 1. Ended by its time, the cameras' uplinks impaired.
demo NIMBRA_DEMO_SECONDS=3 NIMBRA_DEMO_IMPAIR="delay 10ms loss 1%" >"$WORK/out" 2>&1 || fail "run 1 ended with $?"
grep -q "^demo: ready: .* 5 cameras" "$WORK/out" || fail "run 1: the world did not get ready"
grep -q "uplinks impaired: --delay 10ms --loss 1%" "$WORK/out" || fail "run 1: no impairment"
grep -q "3 s are up" "$WORK/out" || fail "run 1: the client did not run its time"
check_clean "run 1"

# 2. Ctrl-C while the client runs: SIGINT to the demo's process group, as a terminal sends it (a
# job of its own, so that SIGINT is not ignored as in a plain background command).
set -m
demo NIMBRA_DEMO_SECONDS=120 >"$WORK/out" 2>&1 &
pid=$!
set +m
wait_for "$WORK/out" "the client is running" 60
deadline=$((SECONDS + 30))
until ps -eo comm= | grep -qx nimbra_desk; do
  [ $SECONDS -lt $deadline ] || fail "run 2: no client process"
  sleep 0.1
done
# A battery camera woken as by the cloud's wake-up: its simulator must go as well.
echo "wakeup NMBD000003" >>"$BUILD/demo/logs/cloud.log"
wait_for "$WORK/out" "woke camera NMBD000003" 20
kill -INT -- "-$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 130 ] || fail "run 2: status $status after SIGINT"
check_clean "run 2"
echo "start and stop: ok"
