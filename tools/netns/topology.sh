# Network topologies for tests, made of network namespaces. Source this file from a test that runs
# inside scripts/in-netns (ctest label net); see tools/README.md for the functions and examples.
#
# Every namespace made here is the test's own: the test's namespace has only loopback, namespaces
# are joined only to one another (veth pairs, bridges in "switch" namespaces), and no namespace has
# a route to anything else, so nothing can reach an address outside loopback and these namespaces.
# Teardown is certain: in-netns runs the test in its own PID, mount and network namespaces, so every
# process and namespace made here dies with the test, also when it is killed. topo_teardown only
# does the same earlier, for a test that wants a clean slate between cases.
#
# Conventions: a host's interfaces are eth0, eth1, ... in the order they were attached; segments
# are /24 subnets whose members are numbered (router .1, hosts from .10 up unless given); IPv6 is
# off in every namespace, so all traffic is IPv4 and meets the same iptables rules (NAT, impairment).

if [ -z "${NIMBRA_IN_NETNS:-}" ]; then
  echo "topology.sh: refusing to run outside scripts/in-netns (it would touch this machine's network)" >&2
  return 1 2>/dev/null || exit 1
fi

declare -gA _TOPO_NS=()          # namespace -> 1
declare -gA _TOPO_NEXT_IF=()     # namespace -> next ethN index
declare -gA _TOPO_SEG_PREFIX=()  # segment -> a.b.c
declare -gA _TOPO_SEG_NEXT=()    # segment -> next automatic host number
declare -gA _TOPO_SEG_GW=()      # segment -> gateway address
declare -gA _TOPO_SEG_HOSTS=()   # segment -> "ns ns ..." of plain hosts (routed via the gateway)
declare -gA _TOPO_PORT_OF=()     # segment/namespace -> its port on the segment's bridge
declare -gA _TOPO_IMPAIR_PID=()  # router -> pid of its impairment tool
declare -gA _TOPO_IMPAIR_LOG=()  # router -> its output
declare -ga _TOPO_PIDS=()
declare -g _TOPO_PORT=0 _TOPO_QUEUE=0
declare -g TOPO_IF="" TOPO_ADDR="" TOPO_PID="" TOPO_LOG="" TOPO_IF1="" TOPO_IF2=""
declare -g TOPO_IMPAIR_PID="" TOPO_IMPAIR_LOG=""
declare -g TOPO_LOG_DIR="${TOPO_LOG_DIR:-$(mktemp -d -p "${NIMBRA_TEST_TMP:-/tmp}" topo.XXXXXX)}"

_topo_die() { echo "topology: $*" >&2; return 1; }

# topo_ns NAME: a namespace with loopback up, IPv6 off, forwarding off. Idempotent.
topo_ns() {
  local ns=$1
  [ -n "${_TOPO_NS[$ns]:-}" ] && return 0
  ip netns add "$ns" || _topo_die "cannot create namespace $ns" || return 1
  ip -n "$ns" link set lo up
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
  _TOPO_NS[$ns]=1
  _TOPO_NEXT_IF[$ns]=0
}

# topo_exec NS CMD...: run a command in a namespace (in the foreground).
topo_exec() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

# topo_spawn NS CMD...: start a command in a namespace in the background; its pid in TOPO_PID,
# the file that gets its output and errors in TOPO_LOG.
topo_spawn() {
  local ns=$1; shift
  local log="$TOPO_LOG_DIR/$ns.${#_TOPO_PIDS[@]}.log"
  ip netns exec "$ns" "$@" >"$log" 2>&1 &
  TOPO_PID=$!
  TOPO_LOG=$log
  _TOPO_PIDS+=("$TOPO_PID")
}

# topo_wait_log FILE PATTERN [SECONDS]: wait (default 10 s) until FILE has a line matching the
# extended regular expression PATTERN, e.g. a server's "listening" line in its TOPO_LOG.
topo_wait_log() {
  local file=$1 pattern=$2 tenths=$(( ${3:-10} * 10 )) i
  for ((i = 0; i < tenths; i++)); do
    grep -qE "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  _topo_die "no '$pattern' in $file after ${3:-10} s"
}

# topo_stop PID: end a process started by topo_spawn (SIGTERM, then SIGKILL after 3 s).
topo_stop() {
  local pid=$1 i
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

_topo_new_if() {  # NS -> name of its next interface
  local ns=$1
  echo "eth${_TOPO_NEXT_IF[$ns]}"
}

# topo_link NS1 NS2 SUBNET: a point-to-point veth link; NS1 gets a.b.c.1, NS2 a.b.c.2 (/24).
# Sets TOPO_IF1 / TOPO_IF2 to the interface names in NS1 / NS2.
topo_link() {
  local ns1=$1 ns2=$2 subnet=$3 prefix
  prefix=$(_topo_prefix "$subnet") || return 1
  topo_ns "$ns1" && topo_ns "$ns2" || return 1
  TOPO_IF1=$(_topo_new_if "$ns1"); TOPO_IF2=$(_topo_new_if "$ns2")
  ip link add "$TOPO_IF1" netns "$ns1" type veth peer name "$TOPO_IF2" netns "$ns2" ||
    _topo_die "cannot link $ns1 and $ns2" || return 1
  _TOPO_NEXT_IF[$ns1]=$((_TOPO_NEXT_IF[$ns1] + 1)); _TOPO_NEXT_IF[$ns2]=$((_TOPO_NEXT_IF[$ns2] + 1))
  ip -n "$ns1" addr add "$prefix.1/24" dev "$TOPO_IF1" && ip -n "$ns1" link set "$TOPO_IF1" up
  ip -n "$ns2" addr add "$prefix.2/24" dev "$TOPO_IF2" && ip -n "$ns2" link set "$TOPO_IF2" up
}

_topo_prefix() {  # a.b.c.0/24 -> a.b.c
  [[ "$1" =~ ^([0-9]+\.[0-9]+\.[0-9]+)\.0/24$ ]] || { _topo_die "subnet must be a.b.c.0/24: $1"; return 1; }
  echo "${BASH_REMATCH[1]}"
}

# topo_segment NAME SUBNET: a layer-2 segment (a bridge in namespace sw-NAME) for a /24 subnet.
# Broadcast and multicast reach every member, as on a home LAN.
topo_segment() {
  local seg=$1 prefix
  prefix=$(_topo_prefix "$2") || return 1
  [ -z "${_TOPO_SEG_PREFIX[$seg]:-}" ] || { _topo_die "segment $seg exists"; return 1; }
  topo_ns "sw-$seg" || return 1
  ip -n "sw-$seg" link add br0 type bridge stp_state 0 mcast_snooping 0
  ip -n "sw-$seg" link set br0 up
  _TOPO_SEG_PREFIX[$seg]=$prefix
  _TOPO_SEG_NEXT[$seg]=10
  _TOPO_SEG_HOSTS[$seg]=""
}

# topo_attach NS SEG [HOSTNUM]: give NS (made if missing) an interface on segment SEG, address
# a.b.c.HOSTNUM (next free from .10 when omitted). Sets TOPO_IF and TOPO_ADDR.
topo_attach() {
  local ns=$1 seg=$2 num=${3:-} prefix port
  prefix=${_TOPO_SEG_PREFIX[$seg]:-}
  [ -n "$prefix" ] || { _topo_die "no segment $seg"; return 1; }
  if [ -z "$num" ]; then num=${_TOPO_SEG_NEXT[$seg]}; _TOPO_SEG_NEXT[$seg]=$((num + 1)); fi
  topo_ns "$ns" || return 1
  TOPO_IF=$(_topo_new_if "$ns")
  _TOPO_PORT=$((_TOPO_PORT + 1)); port="p$_TOPO_PORT"
  ip link add "$TOPO_IF" netns "$ns" type veth peer name "$port" netns "sw-$seg" ||
    _topo_die "cannot attach $ns to $seg" || return 1
  _TOPO_NEXT_IF[$ns]=$((_TOPO_NEXT_IF[$ns] + 1))
  ip -n "sw-$seg" link set "$port" master br0 up
  _TOPO_PORT_OF[$seg/$ns]=$port
  TOPO_ADDR="$prefix.$num"
  ip -n "$ns" addr add "$TOPO_ADDR/24" brd "$prefix.255" dev "$TOPO_IF"
  ip -n "$ns" link set "$TOPO_IF" up
}

# topo_host NS SEG [HOSTNUM]: a host on SEG; its default route goes through the segment's router
# once there is one (topo_router), like a machine on a home LAN. Sets TOPO_IF and TOPO_ADDR.
topo_host() {
  local ns=$1 seg=$2
  topo_attach "$@" || return 1
  _TOPO_SEG_HOSTS[$seg]+="$ns "
  if [ -n "${_TOPO_SEG_GW[$seg]:-}" ]; then
    ip -n "$ns" route replace default via "${_TOPO_SEG_GW[$seg]}"
  fi
}

# topo_router NS LAN_SEG WAN_SEG [none|cone|symmetric]: a router with eth-LAN a.b.c.1 on LAN_SEG
# (the LAN's gateway) and an automatic address on WAN_SEG. NAT on its WAN side:
#   cone       plain masquerade: one public port per inside socket, whatever the destination
#              (endpoint-independent mapping; only replies come back in)
#   symmetric  masquerade with fully random ports: a new public port for every destination
# Sets TOPO_LAN_IF, TOPO_WAN_IF and TOPO_WAN_ADDR (the router's public address).
topo_router() {
  local ns=$1 lan=$2 wan=$3 nat=${4:-none} h
  topo_attach "$ns" "$lan" 1 || return 1
  TOPO_LAN_IF=$TOPO_IF
  _TOPO_SEG_GW[$lan]=$TOPO_ADDR
  topo_attach "$ns" "$wan" || return 1
  TOPO_WAN_IF=$TOPO_IF; TOPO_WAN_ADDR=$TOPO_ADDR
  topo_forwarding "$ns"
  [ "$nat" = none ] || topo_nat "$ns" "$TOPO_WAN_IF" "$nat" || return 1
  for h in ${_TOPO_SEG_HOSTS[$lan]}; do
    ip -n "$h" route replace default via "${_TOPO_SEG_GW[$lan]}"
  done
}

# topo_forwarding NS: let NS forward IPv4 packets between its interfaces.
topo_forwarding() { ip netns exec "$1" sysctl -qw net.ipv4.ip_forward=1; }

# topo_route NS DEST VIA: a static route, e.g. topo_route r1 192.168.2.0/24 198.51.100.11
topo_route() { ip -n "$1" route replace "$2" via "$3"; }

# topo_nat NS OUT_IF cone|symmetric: source NAT for everything leaving NS through OUT_IF.
topo_nat() {
  local ns=$1 ifname=$2 kind=$3 flags
  case $kind in
    cone) flags="" ;;
    symmetric) flags="fully-random" ;;
    *) _topo_die "NAT kind must be cone or symmetric: $kind"; return 1 ;;
  esac
  ip netns exec "$ns" nft -f - <<EOF || { _topo_die "cannot set up NAT in $ns"; return 1; }
table ip nimbra_nat {
  chain postrouting {
    type nat hook postrouting priority srcnat; policy accept;
    oifname "$ifname" masquerade $flags
  }
}
EOF
}

# topo_firewall NS WAN_IF: the router drops unsolicited datagrams addressed to itself, as a home
# router does: otherwise a peer's punch that arrives before this side's own punch has left is
# tracked as a flow to the router and pushes this side's mapping to another port.
topo_firewall() {
  ip netns exec "$1" nft -f - <<EOF || { _topo_die "cannot set up the firewall in $1"; return 1; }
table ip nimbra_fw {
  chain input {
    type filter hook input priority 0; policy accept;
    iifname "$2" ct state new drop
  }
}
EOF
}

# topo_impaired_pair [A B R]: host A (10.0.1.2) -- router R -- host B (10.0.2.2), each host routed
# through R. Start the impairment tool on R with: topo_impair R "$TOPO_R_IF_A" "$TOPO_R_IF_B" ...
topo_impaired_pair() {
  local a=${1:-a} b=${2:-b} r=${3:-r}
  topo_link "$r" "$a" 10.0.1.0/24 || return 1
  TOPO_R_IF_A=$TOPO_IF1
  topo_link "$r" "$b" 10.0.2.0/24 || return 1
  TOPO_R_IF_B=$TOPO_IF1
  ip -n "$a" route replace default via 10.0.1.1
  ip -n "$b" route replace default via 10.0.2.1
  topo_forwarding "$r"
}

# topo_impair R IF_A IF_B [IMPAIR_OPTIONS...]: run the impairment tool in router R on the traffic it
# forwards from IF_A to IF_B (direction "a2b") and back ("b2a"), e.g.
#   topo_impair r eth0 eth1 --delay 20ms --loss 1%
# Waits until the tool listens before the queue rules go in. Packets are never let through
# unimpaired: while the rules stand and the tool is gone, forwarding between IF_A and IF_B stops.
# Its pid in TOPO_IMPAIR_PID, its output in TOPO_IMPAIR_LOG; both are empty after a failure that
# came before the tool was started (it has no output then). One tool per router at a time.
topo_impair() {
  local r=$1 ifa=$2 ifb=$3; shift 3
  _topo_start_impair "$r" "-i $ifa -o $ifb" "-i $ifb -o $ifa" "$@"
}

# topo_impair_lan SEG A B [IMPAIR_OPTIONS...]: the same on a LAN segment, for what hosts A and B
# send each other across its switch (a2b: from A to B). The switch has no address to send a copy
# from, so --dup is refused here. Stop it with topo_unimpair sw-SEG.
topo_impair_lan() {
  local seg=$1 a=$2 b=$3; shift 3
  local pa=${_TOPO_PORT_OF[$seg/$a]:-} pb=${_TOPO_PORT_OF[$seg/$b]:-} arg
  TOPO_IMPAIR_PID="" TOPO_IMPAIR_LOG=""  # nothing of an earlier impairment is this one's
  [ -n "$pa" ] && [ -n "$pb" ] || { _topo_die "$a and $b must both be on segment $seg"; return 1; }
  for arg in "$@"; do
    [[ "$arg" != --*dup* ]] || { _topo_die "no --dup on a LAN segment"; return 1; }
  done
  # Bridged IPv4 packets then pass through iptables' FORWARD chain of the switch.
  ip netns exec "sw-$seg" sysctl -qw net.bridge.bridge-nf-call-iptables=1
  _topo_start_impair "sw-$seg" "-m physdev --physdev-in $pa --physdev-out $pb" \
    "-m physdev --physdev-in $pb --physdev-out $pa" "$@"
}

_topo_start_impair() {  # NS MATCH_A2B MATCH_B2A OPTIONS...
  local r=$1 match_a=$2 match_b=$3; shift 3
  local impair=${NIMBRA_IMPAIR:-}
  TOPO_IMPAIR_PID="" TOPO_IMPAIR_LOG=""  # nothing of an earlier impairment is this one's
  [ -x "$impair" ] || { _topo_die "NIMBRA_IMPAIR does not name the impair program: '$impair'"; return 1; }
  [ -z "${_TOPO_IMPAIR_PID[$r]:-}" ] || { _topo_die "$r is already impaired (topo_unimpair first)"; return 1; }
  local qa=$_TOPO_QUEUE qb=$((_TOPO_QUEUE + 1)) i
  _TOPO_QUEUE=$((_TOPO_QUEUE + 2))
  TOPO_IMPAIR_LOG="$TOPO_LOG_DIR/$r.impair.$qa.log"
  ip netns exec "$r" "$impair" --queue-a2b "$qa" --queue-b2a "$qb" "$@" >"$TOPO_IMPAIR_LOG" 2>&1 &
  TOPO_IMPAIR_PID=$!
  _TOPO_PIDS+=("$TOPO_IMPAIR_PID")
  _TOPO_IMPAIR_PID[$r]=$TOPO_IMPAIR_PID
  _TOPO_IMPAIR_LOG[$r]=$TOPO_IMPAIR_LOG
  for i in $(seq 100); do
    grep -q '^impair: ready' "$TOPO_IMPAIR_LOG" && break
    if ! kill -0 "$TOPO_IMPAIR_PID" 2>/dev/null; then
      cat "$TOPO_IMPAIR_LOG" >&2; unset "_TOPO_IMPAIR_PID[$r]"; _topo_die "impair did not start"; return 1
    fi
    sleep 0.05
  done
  grep -q '^impair: ready' "$TOPO_IMPAIR_LOG" || { _topo_die "impair not ready after 5 s"; return 1; }
  # iptables' NFQUEUE target: this kernel has no nftables queue expression. The rules live in a
  # chain of their own so that topo_unimpair can take them out again.
  ip netns exec "$r" iptables -w -N NIMBRA_IMPAIR 2>/dev/null || true
  ip netns exec "$r" iptables -w -C FORWARD -j NIMBRA_IMPAIR 2>/dev/null ||
    ip netns exec "$r" iptables -w -A FORWARD -j NIMBRA_IMPAIR
  # shellcheck disable=SC2086  # the matches are words on purpose
  ip netns exec "$r" iptables -w -A NIMBRA_IMPAIR $match_a -j NFQUEUE --queue-num "$qa" &&
    ip netns exec "$r" iptables -w -A NIMBRA_IMPAIR $match_b -j NFQUEUE --queue-num "$qb" ||
    { _topo_die "cannot install the queue rules in $r"; return 1; }
}

# topo_unimpair R: take the queue rules out of router R (or switch sw-SEG) and stop its impairment tool, which
# appends its per-direction counts to TOPO_IMPAIR_LOG (printed here too unless -q comes first).
topo_unimpair() {
  local quiet=0
  [ "$1" = -q ] && { quiet=1; shift; }
  local r=$1 pid=${_TOPO_IMPAIR_PID[$1]:-}
  [ -n "$pid" ] || { _topo_die "$r is not impaired"; return 1; }
  ip netns exec "$r" iptables -w -F NIMBRA_IMPAIR
  topo_stop "$pid"
  unset "_TOPO_IMPAIR_PID[$r]"
  TOPO_IMPAIR_LOG=${_TOPO_IMPAIR_LOG[$r]}
  [ "$quiet" = 1 ] || grep -E '^impair: (a2b|b2a) packets=' "$TOPO_IMPAIR_LOG" || true
}

# topo_teardown: stop every process started here and delete every namespace made here.
topo_teardown() {
  local pid ns
  for pid in "${_TOPO_PIDS[@]}"; do topo_stop "$pid"; done
  _TOPO_PIDS=()
  for ns in "${!_TOPO_NS[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
  _TOPO_IMPAIR_PID=(); _TOPO_IMPAIR_LOG=(); _TOPO_PORT_OF=()
  _TOPO_NS=(); _TOPO_NEXT_IF=(); _TOPO_SEG_PREFIX=(); _TOPO_SEG_NEXT=(); _TOPO_SEG_GW=(); _TOPO_SEG_HOSTS=()
  _TOPO_PORT=0; _TOPO_QUEUE=0
}
