#!/usr/bin/env bash
# Client and devices each behind a symmetric NAT (a new public port per destination), so punching
# cannot open a path; the servers and the relay sit on the public segment.
#   1. the connect falls back to the relay, reports the relayed mode, and all four channels carry
#      byte-exact data through it;
#   2. four relayed sessions run at once through the one relay, each on its own port;
#   3. a forged message from an address the relay does not know is dropped; the session lives on;
#   4. the relay disappears mid-session: the session ends with the idle time-out code in time.
# usage: scenario_relay.sh RELAY_PEER RENDEZVOUS RELAY
set -euo pipefail
PEER=$1 RENDEZVOUS=$2 RELAY=$3
source "$NIMBRA_TOPOLOGY"
source "$(dirname "$0")/../connect/common.sh"

topo_segment pub 198.51.100.0/24
topo_attach rv pub 2
SERVERS=198.51.100.2
topo_attach rl pub 5
topo_attach forger pub 9
topo_segment home 192.168.1.0/24
topo_host dev home
topo_router natd home pub symmetric
topo_firewall natd "$TOPO_WAN_IF"
topo_segment office 192.168.2.0/24
topo_host cli office
topo_router natc office pub symmetric
topo_firewall natc "$TOPO_WAN_IF"

spawn rl relay "$RELAY" --bind 198.51.100.5 --port 5000 --idle-ms 5000 --verbose
RLY=$SPAWNED
spawn rv srv "$RENDEZVOUS" --bind 198.51.100.2 --relay 198.51.100.5:5000 --verbose
SRV=$SPAWNED
trap 'kill $SRV $RLY ${DEV:-} 2>/dev/null || true' EXIT
wait_for "$WORK/relay.log" "relay ready 5000" $RLY
wait_for "$WORK/srv.log" "rendezvous ready" $SRV

spawn dev dev "$PEER" device --servers $SERVERS --id CAM-RLY-1 --id CAM-RLY-2 --id CAM-RLY-3 --id CAM-RLY-4
DEV=$SPAWNED
for n in 1 2 3 4; do wait_for "$WORK/srv.log" "login CAM-RLY-$n " $SRV $DEV; done

# 1. One session: relayed, four channels byte-exact.
ip netns exec cli "$PEER" client --servers $SERVERS --id CAM-RLY-1 --bytes 200000 --expect-mode relay \
    >"$WORK/cli1.log" 2>&1 || fail "relayed session with four channels"
grep -q "connect CAM-RLY-1 [0-9]* relay 198.51.100.5:" "$WORK/cli1.log" || fail "remote is not the relay"
grep -q "channels CAM-RLY-1 ok" "$WORK/cli1.log" || fail "channel data through the relay"
wait_for "$WORK/dev.log" "session [0-9]* CAM-RLY-1 relay 198.51.100.5:" $DEV
wait_for "$WORK/relay.log" "released port" $RLY

# 2. Four at once, each pair on a port of its own.
ip netns exec cli "$PEER" client --servers $SERVERS --id CAM-RLY-1 --id CAM-RLY-2 --id CAM-RLY-3 --id CAM-RLY-4 \
    --bytes 50000 --expect-mode relay >"$WORK/cli4.log" 2>&1 || fail "four relayed sessions at once"
[ "$(grep -c '^channels CAM-RLY-[1-4] ok' "$WORK/cli4.log")" = 4 ] || fail "four sessions' channels"
PORTS=$(grep '^connect' "$WORK/cli4.log" | awk '{print $5}' | sort -u | wc -l)
[ "$PORTS" = 4 ] || fail "the four sessions share relay ports ($PORTS distinct)"

# 3 and 4. A long session: a forger on the public segment sends to its relay port; then the
# relay goes away and the session must end by itself.
ip netns exec cli "$PEER" client --servers $SERVERS --id CAM-RLY-2 --bytes 10000 --expect-mode relay --until-end \
    >"$WORK/cli-end.log" 2>&1 &
CLI=$!
wait_for "$WORK/cli-end.log" "channels CAM-RLY-2 ok" $CLI $RLY $SRV $DEV
PORT=$(awk '/^connect CAM-RLY-2/ {split($5, a, ":"); print a[2]}' "$WORK/cli-end.log")
# A close message and a data packet from an address the allocation does not know.
ip netns exec forger bash -c "printf '\xf1\xf0\x00\x00' >/dev/udp/198.51.100.5/$PORT; \
    printf '\xf1\xd0\x00\x08\xd1\x00\x00\x00XXXX' >/dev/udp/198.51.100.5/$PORT"
# Both are dropped at the relay, so neither can reach the session. A relay that lets them through
# logs nothing for them and runs on, so this wait has a deadline of its own: the two datagrams are
# there within milliseconds; 30 s leaves room for a machine stalled by load.
DROP_DEADLINE=$((SECONDS + 30))
until [ "$(grep -c "dropped .* from 198.51.100.9" "$WORK/relay.log")" -ge 2 ]; do
  running "$RLY" || fail "the relay ended before it dropped the forged messages"
  [ "$SECONDS" -lt "$DROP_DEADLINE" ] || fail "the relay did not drop the forged messages within 30 s"
  sleep 0.05
done
grep -q "^ended CAM-RLY-2" "$WORK/cli-end.log" && fail "a forged close ended the session"
T0=$SECONDS
kill "$RLY"
wait "$RLY" || true
wait "$CLI" || fail "client after the relay went away"
grep -q "^ended CAM-RLY-2 -13 " "$WORK/cli-end.log" || fail "session did not end with the idle time-out code"
[ $((SECONDS - T0)) -le 30 ] || fail "session outlived the relay by $((SECONDS - T0)) s"
cat "$WORK/cli1.log" "$WORK/cli4.log" "$WORK/cli-end.log"
echo "relay scenario: ok"
