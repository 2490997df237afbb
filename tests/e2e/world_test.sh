#!/usr/bin/env bash
# The demo world from the client's namespace: every camera with a simulator (the battery cameras
# once woken) connects through the device connection library and streams its own picture and tone,
# over the path its site gives it:
# the LAN camera directly from its LAN address, the cameras behind the cone NAT directly from that
# NAT's public address (punched), the ones behind the symmetric NAT through the relay.
# usage: world_test.sh PROBE BUILD_DIR
set -euo pipefail
PROBE=$1 BUILD=$2
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d -p "${NIMBRA_TEST_TMP:-/tmp}" world.XXXXXX)
source "$ROOT/scripts/demo-world.sh"

fail() {
  echo "FAIL: $*" >&2
  for f in "$WORLD_LOGS"/camera-*.log "$WORLD_LOGS"/relay.log; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 20 "$f"; } >&2
  done
  exit 1
}

world_up "$BUILD" "$WORK" || fail "the demo world did not start"
args=()
declare -A site_of=()
asleep=()
while read -r id site colour ns tone state; do
  [ -n "$id" ] || continue
  [ "$state" = asleep ] && asleep+=("$id")
  mode=direct
  [ "$site" = symmetric ] && mode=relay
  args+=("$id,$WORLD_KEYS/$id,$mode,$colour,$tone")
  site_of[$id]=$site
done <<<"$WORLD_CAMERAS"
for kind in lan cone symmetric; do
  [[ " ${site_of[*]} " == *" $kind "* ]] || fail "the demo world has no camera on a $kind site"
done

# Battery cameras sleep until woken: not logged in, then up at once. One is woken as the cloud's
# wake-up line wakes it, the others directly.
[ ${#asleep[@]} -ge 2 ] || fail "the demo world has fewer than two sleeping battery cameras"
for id in "${asleep[@]}"; do
  ! grep -q "^login $id " "$WORLD_LOGS/rendezvous.log" || fail "$id logged in before it was woken"
done
echo "wakeup ${asleep[0]}" >>"$WORLD_LOGS/cloud.log"
for id in "${asleep[@]:1}"; do world_wake "$id"; done
for id in "${asleep[@]}"; do world_wait_login "$id" 20 || fail "$id did not wake"; done

status=0
ip netns exec "$WORLD_CLIENT_NS" "$PROBE" --seconds 90 "${args[@]}" >"$WORK/probe.log" 2>&1 || status=$?
cat "$WORK/probe.log"
[ $status = 0 ] || fail "the probe's expectations (above)"

# Which path each session took, as the camera saw it.
for id in "${!site_of[@]}"; do
  log=$WORLD_LOGS/camera-$id.log
  want=$(world_path_pattern "$id" "${site_of[$id]}")
  grep -qE "$want" "$log" || fail "$id (${site_of[$id]}): no '$want' in $log"
done

world_down
[ -z "$(ip netns list)" ] || fail "namespaces left: $(ip netns list | tr '\n' ' ')"
echo "world: ok"
