#!/usr/bin/env bash
# The impairment tool gives the conditions asked for, per direction, to UDP and TCP alike: host a
# and host b talk through router r, where the tool sits.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
source "${NIMBRA_TOPOLOGY:-$here/../netns/topology.sh}"
probe=${NIMBRA_NETPROBE:?NIMBRA_NETPROBE names the netprobe program}

val() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }
# check WHAT VALUE AWK_CONDITION: true when the condition on x holds; says which way it went
check() {
  if awk -v x="$2" "BEGIN { exit !($3) }"; then echo "  $1 = $2 ($3)"; return 0; fi
  echo "  $1 = $2, NOT $3"
  return 1
}
# Timing checks run up to three times: on a busy shared machine a process now and then waits tens
# of milliseconds for a CPU, and every packet queued behind it shows that wait.
timed() {  # NAME FUNCTION
  local i
  for i in 1 2 3; do
    if "$2"; then return 0; fi
    [ "$i" = 3 ] || echo "  (timing disturbed, measuring again)"
  done
  fail "$1"
}

topo_impaired_pair a b r
topo_spawn b "$probe" tcp-sink --bind 10.0.2.2:7001
topo_wait_log "$TOPO_LOG" listening

# UDP through the tool: b echoes (and counts what reaches it), a sends and times the echoes.
udp_run() {  # COUNT INTERVAL -> sets SEND (a's view) and SEEN (b's view)
  topo_spawn b "$probe" udp-echo --bind 10.0.2.2:7000 --idle 30s
  local echo_pid=$TOPO_PID echo_log=$TOPO_LOG
  topo_wait_log "$echo_log" listening
  SEND=$(topo_exec a "$probe" udp-send --to 10.0.2.2:7000 --count "$1" --interval "$2" --wait 200ms)
  topo_stop "$echo_pid"
  SEEN=$(grep '^received=' "$echo_log")
}

symmetric_delay() {
  udp_run 300 2ms
  check "UDP rtt min (ms)" "$(val rtt_min_ms "$SEND")" "x >= 19.9" &&
    check "UDP rtt p50 (ms)" "$(val rtt_p50_ms "$SEND")" "x >= 19.9 && x <= 22" &&
    check "UDP loss" "$(val loss "$SEND")" "x == 0" || return 1
  local connects=() i
  for i in 1 2 3; do
    connects+=("$(val connect_ms "$(topo_exec a "$probe" tcp-send --to 10.0.2.2:7001 --seconds 20ms)")")
  done
  check "TCP connect, best of 3 (ms)" "$(printf '%s\n' "${connects[@]}" | sort -g | head -1)" "x >= 19.9 && x <= 22"
}
echo "delay 10ms each way: round trip 20ms, for UDP and for TCP's handshake"
topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B" --delay 10ms
timed "delay" symmetric_delay
topo_unimpair -q r

asymmetric_delay() {
  udp_run 200 5ms  # spaced wider than the jitter's range: order-keeping never holds one back
  # Jitter shows below the nominal 18ms, where a busy machine's stalls (which only add) cannot
  # reach: +-2ms each way puts a tenth of the round trips 2.2ms or more below it, none below 14.
  check "UDP rtt p50 (ms)" "$(val rtt_p50_ms "$SEND")" "x >= 17 && x <= 20" &&
    check "UDP rtt p10 (ms)" "$(val rtt_p10_ms "$SEND")" "x <= 17.2" &&
    check "UDP rtt min (ms)" "$(val rtt_min_ms "$SEND")" "x >= 13.9"
}
echo "delay 15ms a to b and 3ms back, jitter 2ms: round trip 18ms"
topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B" --a2b-delay 15ms --b2a-delay 3ms --jitter 2ms
timed "per-direction delay and jitter" asymmetric_delay
topo_unimpair -q r

echo "10% loss from a to b only, seeded: counts within 5 standard deviations, same seed same losses"
hashes=()
for seed in 7 7 8; do
  topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B" --a2b-loss 10% --seed "$seed"
  udp_run 2000 500us
  topo_unimpair -q r
  check "received of 2000 (seed $seed)" "$(val unique "$SEEN")" "x >= 1800 - 67 && x <= 1800 + 67" || fail "loss"
  [ "$(val unique "$SEEN")" = "$(val echoed "$SEND")" ] ||
    fail "losses on the way back: b got $(val unique "$SEEN"), a got $(val echoed "$SEND") echoes"
  hashes+=("$(val hash "$SEEN")")
done
[ "${hashes[0]}" = "${hashes[1]}" ] || fail "seed 7 twice lost different packets"
[ "${hashes[0]}" != "${hashes[2]}" ] || fail "seeds 7 and 8 lost the same packets"
echo "  seed 7 twice: same packets lost; seed 8: others"

echo "5% reordering (gap 10ms) and 5% duplication from a to b"
topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B" --a2b-reorder 5% --a2b-dup 5% --delay 2ms
udp_run 2000 500us
topo_unimpair -q r
check "reordered at b" "$(val reordered "$SEEN")" "x >= 100 - 49 && x <= 100 + 49" || fail "reordering"
check "duplicates at b" "$(val duplicates "$SEEN")" "x >= 100 - 49 && x <= 100 + 49" || fail "duplication"
check "unique at b" "$(val unique "$SEEN")" "x == 2000" || fail "reordering lost packets"

rate_cap() {
  local tcp
  tcp=$(topo_exec a "$probe" tcp-send --to 10.0.2.2:7001 --seconds 2s)
  check "TCP goodput (bit/s)" "$(val goodput_bps "$tcp")" "x >= 16e6 && x <= 20e6"
}
echo "rate cap 20mbit from a to b: TCP goodput just under it"
topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B" --a2b-rate 20mbit --delay 5ms --limit 200
timed "rate cap" rate_cap
topo_unimpair r
lan_delay() {
  local out
  out=$(topo_exec h1 "$probe" udp-send --to 192.168.5.11:7000 --count 150 --interval 2ms --wait 200ms)
  check "LAN UDP rtt p50 (ms)" "$(val rtt_p50_ms "$out")" "x >= 9.9 && x <= 12" &&
    check "LAN UDP rtt min (ms)" "$(val rtt_min_ms "$out")" "x >= 9.9"
}
echo "on a LAN segment, between two of its hosts: delay 5ms each way"
topo_segment lan 192.168.5.0/24
topo_host h1 lan
topo_host h2 lan
topo_spawn h2 "$probe" udp-echo --bind 192.168.5.11:7000 --idle 30s
topo_wait_log "$TOPO_LOG" listening
if topo_impair_lan lan h1 h2 --dup 1% 2>/dev/null; then fail "--dup accepted on a LAN segment"; fi
topo_impair_lan lan h1 h2 --delay 5ms
timed "LAN delay" lan_delay
topo_unimpair -q sw-lan
echo "impair conditions: ok"
