#!/usr/bin/env bash
# The demo world through the real plug-in (nimbra_host_harness) in the client's namespace, under a
# virtual display: see world_plugin_test.py.
# usage: world_plugin_test.sh HARNESS PLUGIN BUILD_DIR
set -euo pipefail
HARNESS=$1 PLUGIN=$2 BUILD=$3
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d -p "${NIMBRA_TEST_TMP:-/tmp}" world.XXXXXX)
source "$ROOT/scripts/demo-world.sh"

world_up "$BUILD" "$WORK" || exit 1
# The battery cameras awake, as after the cloud's wake-up.
for id in $(awk '$6 == "asleep" {print $1}' <<<"$WORLD_CAMERAS"); do world_wake "$id"; world_wait_login "$id" || exit 1; done
export WORLD_CAMERAS WORLD_KEYS
status=0
ip netns exec "$WORLD_CLIENT_NS" "$ROOT/scripts/in-xvfb" python3 "$(dirname "$0")/world_plugin_test.py" \
  "$HARNESS" "$PLUGIN" "$WORLD_FIXTURE" || status=$?
if [ $status != 0 ]; then
  for f in "$WORLD_LOGS"/camera-*.log; do echo "--- $f"; tail -n 10 "$f"; done >&2
fi
world_down
exit $status
