#!/usr/bin/env bash
# Client and device on one link and no rendezvous server reachable: the session opens by LAN
# discovery, directly, both by broadcast and by the device's known LAN address, and carries data.
# usage: scenario_lan.sh QV_CLIENT CAMERA_SIM
set -euo pipefail
CLIENT=$1 CAMERA=$2
source "$NIMBRA_TOPOLOGY"
source "$(dirname "$0")/common.sh"

topo_segment lan 10.3.3.0/24
topo_attach cli lan 1
topo_attach dev lan 2
NOSERVER=10.99.0.1  # no route: every datagram to the server fails to leave

spawn dev dev "$CAMERA" --id CAM-LAN --servers $NOSERVER --fast --echo
DEV=$SPAWNED
trap 'kill $DEV 2>/dev/null || true' EXIT
# The device says "listening" once its LAN search socket is open: a search sent before is lost.
wait_for "$WORK/dev.log" "listening CAM-LAN" $DEV

# Broadcast search (full flags, as the device connection library connects).
ip netns exec cli "$CLIENT" --id CAM-LAN --servers $NOSERVER --flags 03000007 --expect-mode direct --echo 100000 \
    >"$WORK/cli.log" 2>&1 || fail "broadcast connect"
grep -q "connect CAM-LAN [0-9]* direct 10.3.3.2:" "$WORK/cli.log" || fail "remote is not the device"
wait_for "$WORK/dev.log" "session [0-9]* CAM-LAN direct 10.3.3.1:" $DEV

# Unicast search to the device's LAN address only.
ip netns exec cli "$CLIENT" --id CAM-LAN --servers $NOSERVER --flags 1 --lan-ip 10.3.3.2 --expect-mode direct \
    >>"$WORK/cli.log" 2>&1 || fail "unicast connect"

# The device serves session after session: a third one, after the first two ended, still echoes.
wait_for "$WORK/dev.log" "ended" $DEV
ip netns exec cli "$CLIENT" --id CAM-LAN --servers $NOSERVER --flags 03000007 --expect-mode direct --echo 100000 \
    >>"$WORK/cli.log" 2>&1 || fail "connect after earlier sessions ended"
cat "$WORK/cli.log"
echo "lan scenario: ok"
