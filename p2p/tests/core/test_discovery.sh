#!/usr/bin/env bash
# Two processes in one private network namespace find each other by LAN broadcast and by
# multicast (both directions). Runs inside scripts/in-netns: the test adds one veth adapter (its peer end unaddressed) with
# a /24 address and a multicast route; nothing leaves the namespace.
set -euo pipefail
peer=$1
ip link add nd0 type veth peer name nd1
ip link set nd0 multicast on
ip addr add 10.77.0.1/24 dev nd0
ip link set nd0 up
ip link set nd1 up
ip route add 224.0.0.0/4 dev nd0

fail=0
run_pair() {
  local mode=$1 id=$2
  "$peer" device "$mode" "$id" 8000 >device.out 2>&1 &
  local dev=$!
  sleep 0.3  # the device's discovery sockets are open
  if ! "$peer" client "$mode" "$id" 8000 >client.out 2>&1; then
    echo "FAIL $mode: client"; cat client.out; fail=1
  fi
  if ! wait "$dev"; then
    echo "FAIL $mode: device"; cat device.out; fail=1
  fi
  cat client.out device.out
  # Each side reports the other's session port, learnt from the packets themselves.
  grep -q 'client connected to .* relay=0 role=1 algo=1' client.out || { echo "FAIL $mode: client report"; fail=1; }
  grep -q 'device connected to .* relay=0 role=2 algo=1' device.out || { echo "FAIL $mode: device report"; fail=1; }
}

cd "$(mktemp -d)"
run_pair broadcast CAM-BCAST-1
run_pair multicast CAM-MCAST-1
run_pair announce CAM-ANNOUNCE-1
exit $fail
