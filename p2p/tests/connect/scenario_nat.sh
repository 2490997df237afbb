#!/usr/bin/env bash
# Client and device each behind a cone NAT, the servers in the public namespace: hole punching
# opens a direct session between the two public addresses. Then the NAT probe: a device behind a
# cone NAT reports type 2 in its login, behind a symmetric NAT type 3.
# usage: scenario_nat.sh QV_CLIENT CAMERA_SIM RENDEZVOUS
set -euo pipefail
CLIENT=$1 CAMERA=$2 RENDEZVOUS=$3
. "$(dirname "$0")/topo.sh"

nat_topology cone cone
ip netns exec pub "$RENDEZVOUS" --bind 100.64.0.1 --bind 100.64.0.2 --bind 100.64.0.3 --verbose \
    >"$WORK/srv.log" 2>&1 &
PIDS+=($!)
wait_for "$WORK/srv.log" "rendezvous ready" 5

# Hole punching. The device listens without the fast flag, so it probes its NAT first.
ip netns exec dev "$CAMERA" --id CAM-NAT --servers $SERVERS --echo >"$WORK/dev.log" 2>&1 &
DEV=$!
PIDS+=($DEV)
wait_for "$WORK/srv.log" "login CAM-NAT nat 2 from 100.64.2.2:" 10

# P2P only: neither LAN discovery nor a relay can open this session.
ip netns exec cli "$CLIENT" --id CAM-NAT --servers $SERVERS --flags 01000002 --expect-mode direct --echo 100000 \
    >"$WORK/cli.log" 2>&1 || fail "connect through the NATs"
grep -q "connect CAM-NAT [0-9]* direct 100.64.2.2:" "$WORK/cli.log" || fail "remote is not the device's public address"
wait_for "$WORK/dev.log" "session [0-9]* CAM-NAT direct 100.64.1.2:" 5
# The full flags of the device connection library find the same path.
ip netns exec cli "$CLIENT" --id CAM-NAT --servers $SERVERS --flags 03000007 --expect-mode direct \
    >>"$WORK/cli.log" 2>&1 || fail "connect through the NATs with every flag"
kill "$DEV"
wait "$DEV" || true

# The probe behind a symmetric NAT.
nat_mode natd symmetric
ip netns exec dev "$CAMERA" --id CAM-SYM --servers $SERVERS >"$WORK/dev2.log" 2>&1 &
PIDS+=($!)
wait_for "$WORK/srv.log" "login CAM-SYM nat 3 from 100.64.2.2:" 10
cat "$WORK/cli.log"
grep "^login" "$WORK/srv.log" | sort -u -k2,4
echo "nat scenario: ok"
