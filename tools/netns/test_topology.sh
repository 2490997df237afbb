#!/usr/bin/env bash
# The topology helper builds what the network tests need: a LAN where broadcasts reach every host,
# a public segment with servers, cone and symmetric NAT routers between them, nothing that leads
# anywhere else; and it all goes away with the test, even when the test is killed.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
source "${NIMBRA_TOPOLOGY:-$here/topology.sh}"
probe=${NIMBRA_NETPROBE:?NIMBRA_NETPROBE names the netprobe program}

topo_segment pub 198.51.100.0/24
topo_host server pub 2
topo_host server2 pub 3
topo_segment lan1 192.168.1.0/24
topo_host cam lan1
topo_host cam2 lan1
topo_router nat1 lan1 pub cone
nat1_public=$TOPO_WAN_ADDR
topo_segment lan2 192.168.2.0/24
topo_router nat2 lan2 pub symmetric
nat2_public=$TOPO_WAN_ADDR
topo_host cli lan2

# A broadcast on the LAN reaches the other host, with the sender's own address.
topo_spawn cam2 python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("", 4100)); s.settimeout(5)
print("listening", flush=True)
data, peer = s.recvfrom(100)
print(data.decode(), peer[0])'
listener=$TOPO_PID listener_log=$TOPO_LOG
topo_wait_log "$listener_log" '^listening'
# A link that has just come up may not pass the first one: say it again until it is heard.
topo_exec cam python3 -c '
import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
end = time.monotonic() + 5
while time.monotonic() < end:
    s.sendto(b"hello", ("192.168.1.255", 4100))
    if "hello" in open("'"$listener_log"'").read():
        break
    time.sleep(0.05)'
wait "$listener" || fail "broadcast did not reach the other LAN host"
grep -q '^hello 192.168.1.10$' "$listener_log" || fail "broadcast: $(cat "$listener_log")"

# Two echo servers on the public segment tell each client which address and port they saw.
topo_spawn server "$probe" udp-echo --bind 198.51.100.2:7000 --idle 20s
topo_wait_log "$TOPO_LOG" listening
topo_spawn server2 "$probe" udp-echo --bind 198.51.100.3:7000 --idle 20s
topo_wait_log "$TOPO_LOG" listening
mapped() {  # NS SERVER_ADDR -> the address the server saw
  topo_exec "$1" "$probe" udp-send --to "$2:7000" --bind 0.0.0.0:40000 --count 3 --interval 10ms --wait 10s \
    --until-echoed |
    sed -n 's/.*mapped=\([^ ]*\).*/\1/p'
}
cone_a=$(mapped cam 198.51.100.2); cone_b=$(mapped cam 198.51.100.3)
[ "$cone_a" = "$nat1_public:40000" ] || fail "cone NAT: expected $nat1_public:40000, server saw $cone_a"
[ "$cone_a" = "$cone_b" ] || fail "cone NAT: one socket, two public ports ($cone_a, $cone_b)"
sym_a=$(mapped cli 198.51.100.2); sym_b=$(mapped cli 198.51.100.3)
[ "${sym_a%:*}" = "$nat2_public" ] && [ "${sym_b%:*}" = "$nat2_public" ] ||
  fail "symmetric NAT: expected $nat2_public, servers saw $sym_a and $sym_b"
[ "$sym_a" != "$sym_b" ] || fail "symmetric NAT: same public port for two destinations ($sym_a)"
echo "cone NAT: $cone_a for both servers; symmetric NAT: $sym_a and $sym_b"

# Nothing routes anywhere but our own namespaces.
[ "$(ip -o link show | awk -F': ' '{print $2}')" = "lo" ] || fail "the test's own namespace gained links"
for ns in server nat1 nat2 sw-pub; do
  if topo_exec "$ns" ip route get 192.0.2.1 >/dev/null 2>&1; then fail "$ns has a route out"; fi
done
gw=$(topo_exec cam ip route get 192.0.2.1 | sed -n 's/.* via \([^ ]*\).*/\1/p')
[ "$gw" = 192.168.1.1 ] || fail "cam's way out should be its router, got '$gw'"

topo_teardown
[ -z "$(ip netns list)" ] || fail "namespaces left after teardown: $(ip netns list)"

# Killing a test outright takes its processes and namespaces with it.
marker="nimbra-topology-orphan-$$"
nested_log="$TOPO_LOG_DIR/nested.log"
env -u NIMBRA_IN_NETNS "$here/../../scripts/in-netns" bash -c "
  set -e
  source '$here/topology.sh'
  topo_link x y 10.9.0.0/24
  topo_spawn y bash -c 'exec -a $marker sleep 600'
  echo started
  sleep 600" >"$nested_log" 2>&1 &
wrapper=$!
topo_wait_log "$nested_log" '^started' 20 || fail "the nested test never started: $(cat "$nested_log")"
pgrep -f "$marker" >/dev/null || fail "the nested test's process is missing"
kill -KILL "$wrapper"
wait "$wrapper" 2>/dev/null || true
for _ in $(seq 50); do pgrep -f "$marker" >/dev/null || break; sleep 0.1; done
if pgrep -f "$marker" >/dev/null; then fail "a process outlived its killed test"; fi
echo "topology: ok"
