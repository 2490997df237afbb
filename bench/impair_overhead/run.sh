#!/usr/bin/env bash
# What the impairment tool costs when it asks for nothing: TCP goodput and UDP round trip from
# host a to host b through router r, plain forwarding (the anchor) against forwarding through
# impair with no conditions. Median of three runs each.
set -euo pipefail
source "$NIMBRA_TOPOLOGY"
probe=$NIMBRA_NETPROBE
val() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

topo_impaired_pair a b r
topo_spawn b "$probe" tcp-sink --bind 10.0.2.2:7001
topo_wait_log "$TOPO_LOG" listening
topo_spawn b "$probe" udp-echo --bind 10.0.2.2:7000 --idle 600s
topo_wait_log "$TOPO_LOG" listening

measure() {  # CASE_PREFIX
  local goodput=() rtt=() i
  for i in 1 2 3; do
    goodput+=("$(val goodput_bps "$(topo_exec a "$probe" tcp-send --to 10.0.2.2:7001 --seconds 2s)")")
    rtt+=("$(val rtt_p50_ms "$(topo_exec a "$probe" udp-send --to 10.0.2.2:7000 --count 500 --interval 1ms --wait 100ms)")")
  done
  echo "result $1_tcp_goodput $(awk -v x="$(median "${goodput[@]}")" 'BEGIN { printf "%.1f", x / 1e6 }') Mbit/s higher plain_tcp_goodput"
  echo "result $1_udp_rtt $(median "${rtt[@]}") ms lower plain_udp_rtt"
}

measure plain
topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B"
measure impair
topo_unimpair -q r
