# Network topologies for the connect scenarios, sourced by them. Everything is made inside the
# test's own network namespace (the net-label wrapper gives it a private /run/netns) and vanishes
# with it.
#
# The "internet" is the namespace pub: it holds the three rendezvous server addresses and routes
# between the NAT routers' outside links. Client and device sit on LANs behind their routers.
#
#   cli 10.1.1.2 -- natc (10.1.1.1 | 100.64.1.2) -- pub (100.64.1.1, 100.64.2.1, servers 100.64.0.1-3)
#   dev 10.2.2.2 -- natd (10.2.2.1 | 100.64.2.2) -- pub

SERVERS=100.64.0.1,100.64.0.2,100.64.0.3

mkns() {
    ip netns add "$1"
    ip -n "$1" link set lo up
}

# link NS_A IF_A ADDR_A NS_B IF_B ADDR_B
link() {
    ip link add "$2" netns "$1" type veth peer name "$5" netns "$4"
    ip -n "$1" addr add "$3" dev "$2"
    ip -n "$1" link set "$2" up
    ip -n "$4" addr add "$6" dev "$5"
    ip -n "$4" link set "$5" up
}

# nat_mode NS cone|symmetric: masquerade whatever leaves the router's outside link. Symmetric
# draws a fresh random port for every destination. Like a home router, the NAT drops unsolicited
# datagrams that arrive from outside for the router itself: otherwise a peer's punch that arrives
# before this side's own punch leaves would be tracked as a flow to the router and push this
# side's mapping to another port.
nat_mode() {
    ip netns exec "$1" iptables -F INPUT
    ip netns exec "$1" iptables -A INPUT -i wan0 -m conntrack --ctstate NEW -j DROP
    ip netns exec "$1" iptables -t nat -F POSTROUTING
    if [ "$2" = symmetric ]; then
        ip netns exec "$1" iptables -t nat -A POSTROUTING -o wan0 -j MASQUERADE --random-fully
    else
        ip netns exec "$1" iptables -t nat -A POSTROUTING -o wan0 -j MASQUERADE
    fi
    # Forget mappings made under the previous mode.
    ip netns exec "$1" sh -c 'command -v conntrack >/dev/null && conntrack -F >/dev/null 2>&1 || true'
}

# nat_topology CLIENT_NAT DEVICE_NAT (cone|symmetric each)
nat_topology() {
    for n in pub natc natd cli dev; do mkns "$n"; done
    for a in 1 2 3; do ip -n pub addr add "100.64.0.$a/32" dev lo; done
    link pub pc0 100.64.1.1/24 natc wan0 100.64.1.2/24
    link pub pd0 100.64.2.1/24 natd wan0 100.64.2.2/24
    link natc lan0 10.1.1.1/24 cli eth0 10.1.1.2/24
    link natd lan0 10.2.2.1/24 dev eth0 10.2.2.2/24
    ip -n cli route add default via 10.1.1.1
    ip -n dev route add default via 10.2.2.1
    ip -n natc route add default via 100.64.1.1
    ip -n natd route add default via 100.64.2.1
    for n in pub natc natd; do ip netns exec "$n" sysctl -qw net.ipv4.ip_forward=1; done
    nat_mode natc "$1"
    nat_mode natd "$2"
}

# lan_topology: client and device on one link, no server reachable.
lan_topology() {
    mkns cli
    mkns dev
    link cli eth0 10.3.3.1/24 dev eth0 10.3.3.2/24
}

PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for f in "$WORK"/*.log; do
        [ -f "$f" ] && { echo "--- $f"; tail -n 40 "$f"; } >&2
    done
    exit 1
}

# wait_for FILE PATTERN SECONDS
wait_for() {
    local deadline=$((SECONDS + $3))
    while ! grep -q -- "$2" "$1" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "no '$2' in $1 within $3 s"
        sleep 0.05
    done
}

WORK=${KEEP_WORK:-$(mktemp -d)}
mkdir -p "$WORK"
