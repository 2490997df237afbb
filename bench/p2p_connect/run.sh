#!/usr/bin/env bash
# Time from QV_Connect to an open session, as a multiple of the client-device round trip, against
# the protocol's minimum for the same path: every link delays 20 ms each way (impair on every
# router). Median of RUNS connects per case.
#
# Minimum, from the connect procedure when nothing is lost: the connect pauses 40 ms after it
# started the handshake receiver, then
#  - LAN, device address known: the LAN search (step 0 of the normal loop, step 50 = 500 ms into
#    the fast loop) reaches the device, which answers with a punch packet; the client punches back
#    and the device confirms with ready: 2 round trips client-device;
#  - through the server: the P2P request reaches the server, which sends punch-to to both sides.
#    Either the client's punch reaches the device, whose ready comes back (one client-server and
#    one client-device round trip), or the device's punch reaches the client, the client punches
#    back and the device's ready comes back (half a client-server, half a device-server and 1.5
#    client-device round trips); the minimum is the faster of the two.
# usage: run.sh QV_CLIENT CAMERA_SIM RENDEZVOUS
set -euo pipefail
CLIENT=$1 CAMERA=$2 RENDEZVOUS=$3
RUNS=${RUNS:-7}
DELAY=20ms
source "$NIMBRA_TOPOLOGY"
source "$(dirname "$0")/../../p2p/tests/connect/common.sh"
probe=$NIMBRA_NETPROBE
val() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

# rtt_ms FROM_NS TO_ADDR: median UDP round trip (an echo runs at TO_ADDR:7000)
rtt_ms() { val rtt_p50_ms "$(topo_exec "$1" "$probe" udp-send --to "$2:7000" --count 20 --interval 5ms --wait 300ms)"; }

# connect_ms NS ARGS...: median time of RUNS connects (each a fresh process, one session)
connect_ms() {
    local ns=$1; shift
    local t=() i out
    for i in $(seq "$RUNS"); do
        out=$(topo_exec "$ns" "$CLIENT" "$@") || { echo "connect failed: $out" >&2; exit 1; }
        t+=("$(awk '/^connect / { print $NF }' <<<"$out")")
    done
    median "${t[@]}"
}

report() {  # CASE MEASURED_MS MINIMUM_MS RTT_MS
    echo "result ${1}_minimum $(calc "$3 / $4") rtt lower ${1}_minimum"
    echo "result $1 $(calc "$2 / $4") rtt lower ${1}_minimum"
}

# Scenario 1: client and device on a LAN, one impaired router between them; no server.
topo_impaired_pair cli dev r
topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B" --delay $DELAY
topo_spawn dev "$probe" udp-echo --bind 10.0.2.2:7000 --idle 600s
topo_spawn dev "$CAMERA" --id CAM-LAN --servers "" --fast
sleep 0.5
rtt=$(rtt_ms cli 10.0.2.2)
fast=$(connect_ms cli --id CAM-LAN --servers "" --flags 03000007 --lan-ip 10.0.2.2 --expect-mode direct)
normal=$(connect_ms cli --id CAM-LAN --servers "" --flags 1 --lan-ip 10.0.2.2 --expect-mode direct)
report lan_all_flags "$fast" "$(calc "40 + 500 + 2 * $rtt")" "$rtt"
report lan_only "$normal" "$(calc "40 + 2 * $rtt")" "$rtt"
topo_teardown

# Scenario 2: client and device each behind a cone NAT whose router delays both ways; the servers
# on the public segment.
topo_segment pub 198.51.100.0/24
topo_host rv pub 2
ip -n rv addr add 198.51.100.3/24 dev "$TOPO_IF"
ip -n rv addr add 198.51.100.4/24 dev "$TOPO_IF"
topo_segment home 192.168.1.0/24
topo_host camera home
topo_router natd home pub cone
dwan=$TOPO_WAN_IF
topo_impair natd "$TOPO_LAN_IF" "$TOPO_WAN_IF" --delay $DELAY
topo_segment office 192.168.2.0/24
topo_host client office
topo_router natc office pub cone
cwan=$TOPO_WAN_IF
topo_impair natc "$TOPO_LAN_IF" "$TOPO_WAN_IF" --delay $DELAY
topo_firewall natd "$dwan"
topo_firewall natc "$cwan"
SERVERS=198.51.100.2,198.51.100.3,198.51.100.4
topo_spawn rv "$probe" udp-echo --bind 198.51.100.2:7000 --idle 600s
topo_spawn rv "$RENDEZVOUS" --bind 198.51.100.2 --bind 198.51.100.3 --bind 198.51.100.4
topo_spawn camera "$CAMERA" --id CAM-NAT --servers $SERVERS --fast
sleep 1
rtt_cs=$(rtt_ms client 198.51.100.2)
rtt_ds=$(rtt_ms camera 198.51.100.2)
rtt=$(calc "$rtt_cs + $rtt_ds")  # client-device: both routers, both ways
p2p=$(connect_ms client --id CAM-NAT --servers $SERVERS --flags 01000002 --expect-mode direct)
all=$(connect_ms client --id CAM-NAT --servers $SERVERS --flags 03000007 --expect-mode direct)
min=$(awk -v cs="$rtt_cs" -v ds="$rtt_ds" -v cd="$rtt" \
    'BEGIN { a = 40 + cs + cd; b = 40 + cs / 2 + ds / 2 + 1.5 * cd; printf "%.3f", a < b ? a : b }')
report server_p2p_only "$p2p" "$min" "$rtt"
report server_all_flags "$all" "$min" "$rtt"
echo "measured medians (ms): lan $fast $normal, server $p2p $all; round trips client-server $rtt_cs device-server $rtt_ds" >&2
