#!/usr/bin/env bash
# The user's journey (journey_test.cpp) in the demo world: the world as scripts/run-demo makes it,
# the test in the client's namespace on a virtual display. Afterwards each camera that connected by
# itself saw the path of its site (the LAN address, the home NAT's public address, the relay).
# usage: journey_test.sh TEST BUILD_DIR PORT... (the client's built-in portal ports)
set -euo pipefail
TEST=$1 BUILD=$2
shift 2
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d -p "${NIMBRA_TEST_TMP:-/tmp}" journey.XXXXXX)
source "$ROOT/scripts/demo-world.sh"

world_up "$BUILD" "$WORK" "$@" || exit 1
export WORLD_CAMERAS WORLD_LOGS
status=0
ip netns exec "$WORLD_CLIENT_NS" env NIMBRA_CLOUD_CA_FILE="$WORLD_CA" LANGUAGE=en LC_ALL=C.UTF-8 \
  QT_QPA_PLATFORM=xcb GALLIUM_DRIVER=llvmpipe "$ROOT/scripts/in-xvfb" "$TEST" || status=$?
if [ $status = 0 ]; then
  for id in NMBD000001 NMBD000002 NMBD000006; do
    site=$(awk -v id="$id" '$1 == id {print $2}' <<<"$WORLD_CAMERAS")
    want=$(world_path_pattern "$id" "$site")
    grep -qE "$want" "$WORLD_LOGS/camera-$id.log" || { echo "FAIL: $id ($site): no '$want'" >&2; status=1; }
  done
else
  for f in "$WORLD_LOGS"/camera-*.log "$WORLD_LOGS"/cloud.log; do echo "--- $f"; tail -n 10 "$f"; done >&2
fi
world_down
exit $status
