#!/usr/bin/env bash
# scripts/run-demo starts the whole demo world and the client, and leaves nothing behind, twice in
# a row: once ended by NIMBRA_DEMO_SECONDS (with impaired uplinks), once by Ctrl-C (SIGINT) while
# the client runs and a woken battery camera too. After each run no namespace, no process and no
# listening port is left. Then once more with impaired uplinks that cannot be had: it stops and says why.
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

# wait_for FILE PATTERN: waits until PATTERN shows in FILE while the demo ($pid) runs; fails as
# soon as the demo has ended without it. No deadline of its own: the test's time-out ends a hang.
wait_for() {
  until grep -q -- "$2" "$1" 2>/dev/null; do
    demo_running || { grep -q -- "$2" "$1" 2>/dev/null && return 0; fail "no '$2': the demo ended"; }
    sleep 0.1
  done
}

# True while the background demo runs (an ended child not yet reaped is a zombie).
demo_running() {
  local state
  state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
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
wait_for "$WORK/out" "the client is running"
until ps -eo comm= | grep -qx nimbra_desk; do
  demo_running || fail "run 2: no client process"
  sleep 0.1
done
# A battery camera woken as by the cloud's wake-up: its simulator must go as well.
echo "wakeup NMBD000003" >>"$BUILD/demo/logs/cloud.log"
wait_for "$WORK/out" "woke camera NMBD000003"
kill -INT -- "-$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 130 ] || fail "run 2: status $status after SIGINT"
check_clean "run 2"

# 3. Impaired uplinks asked for, but the impairment cannot start (NIMBRA_IMPAIR names no program, as
# with a build made without the impair tool): the demo says why and stops, as cleanly as ever.
status=0
demo NIMBRA_IMPAIR="$WORK/no-impair" NIMBRA_DEMO_SECONDS=3 NIMBRA_DEMO_IMPAIR="delay 10ms" >"$WORK/out" 2>&1 ||
  status=$?
[ "$status" = 1 ] || fail "run 3: status $status with no impair tool"
grep -q "impair program" "$WORK/out" || fail "run 3: the cause is not named"
grep -q '^demo: the impairment of cone (NIMBRA_DEMO_IMPAIR) did not start' "$WORK/out" || fail "run 3: no failure line"
! grep -q "unbound variable" "$WORK/out" || fail "run 3: the demo died on an unset variable"
check_clean "run 3"
echo "start and stop: ok"
