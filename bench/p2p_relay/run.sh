#!/usr/bin/env bash
# Goodput and round-trip latency (p50, p99) of a session through the test relay against the same
# path without it, in the same run: client and device each behind a NAT router that delays every
# packet 20 ms each way; the servers and the relay on the public segment. Cone NATs give a direct
# session; symmetric NATs (a new port per destination) leave only the relay. Goodput: channel 1
# kept full for SECONDS and echoed back; latency: 1 KB messages on channel 2 every 10 ms, echoed.
# usage: run.sh RELAY_PEER RENDEZVOUS RELAY
set -euo pipefail
PEER=$1 RENDEZVOUS=$2 RELAY=$3
SECS=${SECS:-6}
source "$NIMBRA_TOPOLOGY"
source "$(dirname "$0")/../../p2p/tests/connect/common.sh"
val() { sed -n "s/.*\\b$1 \\([^ ]*\\).*/\\1/p" <<<"$2"; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

topo_segment pub 198.51.100.0/24
topo_host rv pub 2
topo_host rl pub 5
topo_segment home 192.168.1.0/24
topo_host camera home
topo_router natd home pub cone
dwan=$TOPO_WAN_IF
topo_segment office 192.168.2.0/24
topo_host client office
topo_router natc office pub cone
cwan=$TOPO_WAN_IF
topo_firewall natd "$dwan"
topo_firewall natc "$cwan"
# The delay sits on each LAN, between the host and its router: a packet held before the router's
# NAT has confirmed its flow would let the next packets of that flow take other public ports.
topo_impair_lan home camera natd --delay 20ms
topo_impair_lan office client natc --delay 20ms
topo_spawn rl "$RELAY" --bind 198.51.100.5 --port 5000
topo_spawn rv "$RENDEZVOUS" --bind 198.51.100.2 --relay 198.51.100.5:5000
topo_spawn camera "$PEER" device --servers 198.51.100.2 --id CAM-BENCH-D --id CAM-BENCH-R
sleep 1.5

run() {  # ID MODE
    local out
    out=$(topo_exec client "$PEER" client --servers 198.51.100.2 --id "$1" --expect-mode "$2" --measure "$SECS") ||
        { echo "$2 session failed: $out" >&2; exit 1; }
    echo "$out" >&2
    echo "$out"
}
direct=$(run CAM-BENCH-D direct)
set_nat natd "$dwan" symmetric
set_nat natc "$cwan" symmetric
relay=$(run CAM-BENCH-R relay)

gd=$(val goodput "$direct") gr=$(val goodput "$relay")
echo "result direct_goodput $(calc "$gd / 1e6") MB/s higher direct_goodput"
echo "result relay_goodput $(calc "$gr / 1e6") MB/s higher direct_goodput"
echo "result direct_rtt_p99 $(val p99_ms "$direct") ms lower direct_rtt_p99"
echo "result relay_rtt_p99 $(val p99_ms "$relay") ms lower direct_rtt_p99"
echo "result direct_rtt_p50 $(val p50_ms "$direct") ms lower direct_rtt_p50"
echo "result relay_rtt_p50 $(val p50_ms "$relay") ms lower direct_rtt_p50"
