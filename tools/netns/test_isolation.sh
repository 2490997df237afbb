#!/usr/bin/env bash
# The net-label wrapper gives a test its own network namespace: only loopback, up, no route out,
# and a private /run/netns in which the namespaces it creates stay its own.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }

links=$(ip -o link show | awk -F': ' '{print $2}' | sed 's/@.*//')
[ "$links" = "lo" ] || fail "expected only lo, got: $links"
ip -o link show lo | grep -q 'UP' || fail "lo is not up"
[ -z "$(ip route show)" ] || fail "unexpected routes: $(ip route show)"
[ -z "$(ls /run/netns)" ] || fail "/run/netns not private: $(ls /run/netns)"

# Two test hosts joined by a veth pair reach each other, and only each other.
ip netns add nimbra-a
ip netns add nimbra-b
ip link add va type veth peer name vb
ip link set va netns nimbra-a
ip link set vb netns nimbra-b
for ns in a b; do ip -n nimbra-$ns link set lo up; done
ip -n nimbra-a addr add 10.77.0.1/24 dev va && ip -n nimbra-a link set va up
ip -n nimbra-b addr add 10.77.0.2/24 dev vb && ip -n nimbra-b link set vb up

ip netns exec nimbra-b python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("10.77.0.2", 4000)); s.settimeout(15)
data, peer = s.recvfrom(100)
assert data == b"hello" and peer[0] == "10.77.0.1", (data, peer)
' &
receiver=$!
# Send until the receiver has its datagram: on a busy machine it may take a while to bind.
for _ in $(seq 100); do
  kill -0 "$receiver" 2>/dev/null || break
  ip netns exec nimbra-a python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.sendto(b"hello", ("10.77.0.2", 4000))
'
  sleep 0.1
done
wait $receiver || fail "datagram did not cross the veth pair"
[ -z "$(ip netns exec nimbra-a ip route show default)" ] || fail "test host has a default route"
echo "netns isolation: ok"
