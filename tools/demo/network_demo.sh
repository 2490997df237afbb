#!/usr/bin/env bash
# A look at the network test tools: two hosts and a router between them, in namespaces of their
# own, first forwarding plainly, then through the impairment tool. Runs under scripts/in-netns.
# usage: network_demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: network_demo.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export NIMBRA_IMPAIR=$build/tools/impair/impair
probe=$build/tools/probe/netprobe
source "$here/../netns/topology.sh"
val() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }

topo_impaired_pair a b r
topo_spawn b "$probe" udp-echo --bind 10.0.2.2:7000 --idle 600s
topo_wait_log "$TOPO_LOG" listening
topo_spawn b "$probe" tcp-sink --bind 10.0.2.2:7001
topo_wait_log "$TOPO_LOG" listening
echo "host a 10.0.1.2 -- router r -- host b 10.0.2.2 (namespaces of this demo only)"

measure() {  # TITLE
  local udp tcp
  udp=$(topo_exec a "$probe" udp-send --to 10.0.2.2:7000 --count 1000 --interval 1ms --wait 300ms)
  tcp=$(topo_exec a "$probe" tcp-send --to 10.0.2.2:7001 --seconds 2s)
  printf '%-18s rtt p50 %8s ms  p99 %8s ms  loss %6s  reordered %3s  dup %3s  TCP %8.1f Mbit/s\n' \
    "$1" "$(val rtt_p50_ms "$udp")" "$(val rtt_p99_ms "$udp")" "$(val loss "$udp")" \
    "$(val reordered "$udp")" "$(val duplicates "$udp")" "$(awk -v x="$(val goodput_bps "$tcp")" 'BEGIN { print x / 1e6 }')"
}

measure "plain forwarding"
conditions=(--delay 25ms --jitter 2ms --loss 2% --reorder 1% --dup 1% --a2b-rate 20mbit --seed 7)
topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B" "${conditions[@]}"
echo "impair on router r: ${conditions[*]}"
measure "through impair"
echo "expected: rtt about 50 ms, echo loss about 4% (2% each way), TCP under 20 Mbit/s"
echo "what the tool counted:"
topo_unimpair r
