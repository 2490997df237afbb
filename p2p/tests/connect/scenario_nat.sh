#!/usr/bin/env bash
# Client and device each behind a cone NAT, the servers on the public segment: hole punching opens
# a direct session between the two public addresses, which carries data. Then the NAT probe: a
# device behind a cone NAT reports type 2 in its login, behind a symmetric NAT type 3.
# usage: scenario_nat.sh QV_CLIENT CAMERA_SIM RENDEZVOUS
set -euo pipefail
CLIENT=$1 CAMERA=$2 RENDEZVOUS=$3
source "$NIMBRA_TOPOLOGY"
source "$(dirname "$0")/common.sh"

topo_segment pub 198.51.100.0/24
topo_attach rv pub 2
ip -n rv addr add 198.51.100.3/24 dev "$TOPO_IF"
ip -n rv addr add 198.51.100.4/24 dev "$TOPO_IF"
SERVERS=198.51.100.2,198.51.100.3,198.51.100.4
topo_segment home 192.168.1.0/24
topo_host dev home
topo_router natd home pub cone
DWAN=$TOPO_WAN_IF DPUB=$TOPO_WAN_ADDR
topo_firewall natd "$DWAN"
topo_segment office 192.168.2.0/24
topo_host cli office
topo_router natc office pub cone
topo_firewall natc "$TOPO_WAN_IF"
CPUB=$TOPO_WAN_ADDR

spawn rv srv "$RENDEZVOUS" --bind 198.51.100.2 --bind 198.51.100.3 --bind 198.51.100.4 --verbose
SRV=$SPAWNED
trap 'kill $SRV ${DEV:-} 2>/dev/null || true' EXIT
wait_for "$WORK/srv.log" "rendezvous ready" $SRV

# Hole punching. The device listens without the fast flag, so it probes its NAT first.
spawn dev dev "$CAMERA" --id CAM-NAT --servers $SERVERS --echo
DEV=$SPAWNED
wait_for "$WORK/srv.log" "login CAM-NAT nat 2 from $DPUB:" $SRV $DEV

# P2P only: neither LAN discovery nor a relay can open this session.
ip netns exec cli "$CLIENT" --id CAM-NAT --servers $SERVERS --flags 01000002 --expect-mode direct --echo 100000 \
    >"$WORK/cli.log" 2>&1 || fail "connect through the NATs"
grep -q "connect CAM-NAT [0-9]* direct $DPUB:" "$WORK/cli.log" || fail "remote is not the device's public address"
wait_for "$WORK/dev.log" "session [0-9]* CAM-NAT direct $CPUB:" $DEV
# The full flags of the device connection library find the same path.
ip netns exec cli "$CLIENT" --id CAM-NAT --servers $SERVERS --flags 03000007 --expect-mode direct \
    >>"$WORK/cli.log" 2>&1 || fail "connect through the NATs with every flag"
kill "$DEV"
wait "$DEV" || true

# The probe behind a symmetric NAT.
set_nat natd "$DWAN" symmetric
spawn dev dev2 "$CAMERA" --id CAM-SYM --servers $SERVERS
DEV=$SPAWNED
wait_for "$WORK/srv.log" "login CAM-SYM nat 3 from $DPUB:" $SRV $DEV
kill "$SPAWNED"
cat "$WORK/cli.log"
grep "^login" "$WORK/srv.log" | sort -u -k2,4
echo "nat scenario: ok"
