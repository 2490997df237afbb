#!/usr/bin/env bash
# The Camera tab over a relayed session: client and camera each behind a symmetric NAT (a new
# public port per destination), so punching cannot open a path and the session goes through the
# relay on the public segment. The test program runs in the client's namespace with its own cloud
# simulator and virtual display.
# usage: e2e_relayed.sh TEST RENDEZVOUS RELAY CAMERA_SIM IN_XVFB
set -euo pipefail
TEST=$1 RENDEZVOUS=$2 RELAY=$3 CAMERA=$4 IN_XVFB=$5
source "$NIMBRA_TOPOLOGY"
WORK=${NIMBRA_TEST_TMP:-$(mktemp -d)}

topo_segment pub 198.51.100.0/24
topo_attach rv pub 2
topo_attach rl pub 5
topo_segment home 192.168.1.0/24
topo_host dev home
topo_router natd home pub symmetric
topo_firewall natd "$TOPO_WAN_IF"
topo_segment office 192.168.2.0/24
topo_host cli office
topo_router natc office pub symmetric
topo_firewall natc "$TOPO_WAN_IF"

topo_spawn rl "$RELAY" --bind 198.51.100.5 --port 5000
topo_wait_log "$TOPO_LOG" "relay ready" 10
topo_spawn rv "$RENDEZVOUS" --bind 198.51.100.2 --relay 198.51.100.5:5000
topo_wait_log "$TOPO_LOG" "rendezvous ready" 10
printf '%s' 'k3y-Of-The-Porch-7c1' >"$WORK/key.txt"
topo_spawn dev "$CAMERA" --id NMBLIVE001 --servers 198.51.100.2 --camera --key-file "$WORK/key.txt" --fps 10 --scale 2
topo_wait_log "$TOPO_LOG" listening 20

NIMBRA_E2E_SERVERS=198.51.100.2 topo_exec cli "$IN_XVFB" "$TEST" relayedViewCountsDown
