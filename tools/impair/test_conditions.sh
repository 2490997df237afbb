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

# held DIR FIELD: a field of the impair tool's own record of direction DIR (a2b or b2a), printed
# when it stops: how long the conditions held the packets (hold_*) and how late the tool let them
# go (late_*, its own scheduling).
held() { val "$2" "$(grep "^impair: $1 held " "$TOPO_IMPAIR_LOG")"; }
# What the hosts measure can only be stretched by a busy machine (a process waiting for a CPU
# delays every packet behind it), so their round trips are checked from below; from above, the
# tool's record shows that it held each packet as asked and let it go on time.
tool_held() {  # DIR MIN_US P50_LOW_US P50_HIGH_US MAX_US
  check "$1 hold min (us)" "$(held "$1" hold_min_us)" "x >= $2" &&
    check "$1 hold p50 (us)" "$(held "$1" hold_p50_us)" "x >= $3 && x <= $4" &&
    check "$1 hold max (us)" "$(held "$1" hold_max_us)" "x <= $5" &&
    check "$1 released late, p50 (us)" "$(held "$1" late_p50_us)" "x <= 1000"
}

echo "delay 10ms each way: round trip 20ms, for UDP and for TCP's handshake"
topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B" --delay 10ms
udp_run 300 2ms
connects=()
for i in 1 2 3; do
  connects+=("$(val connect_ms "$(topo_exec a "$probe" tcp-send --to 10.0.2.2:7001 --seconds 20ms)")")
done
topo_unimpair -q r
check "UDP rtt min (ms)" "$(val rtt_min_ms "$SEND")" "x >= 19.9" || fail "delay"
check "UDP rtt p50 (ms)" "$(val rtt_p50_ms "$SEND")" "x >= 19.9" || fail "delay"
check "UDP loss" "$(val loss "$SEND")" "x == 0" || fail "delay"
for c in "${connects[@]}"; do check "TCP connect (ms)" "$c" "x >= 19.9" || fail "delay"; done
for dir in a2b b2a; do tool_held "$dir" 9990 9990 10010 10010 || fail "delay"; done

echo "delay 15ms a to b and 3ms back, jitter 2ms: round trip 18ms"
topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B" --a2b-delay 15ms --b2a-delay 3ms --jitter 2ms
udp_run 200 5ms  # spaced wider than the jitter's range: order-keeping never holds one back
topo_unimpair -q r
check "UDP rtt min (ms)" "$(val rtt_min_ms "$SEND")" "x >= 13.9" || fail "per-direction delay and jitter"
check "UDP rtt p50 (ms)" "$(val rtt_p50_ms "$SEND")" "x >= 17" || fail "per-direction delay and jitter"
# Jitter of +-2ms spreads each direction's holds evenly: a tenth of them 1.6ms or more below the
# nominal delay, none more than 2ms off it.
check "a2b hold p10 (us)" "$(held a2b hold_p10_us)" "x <= 13600" || fail "jitter"
tool_held a2b 12990 14500 15500 17010 || fail "per-direction delay and jitter"
tool_held b2a 990 2500 3500 5010 || fail "per-direction delay and jitter"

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
echo "on a LAN segment, between two of its hosts: delay 5ms each way"
topo_segment lan 192.168.5.0/24
topo_host h1 lan
topo_host h2 lan
topo_spawn h2 "$probe" udp-echo --bind 192.168.5.11:7000 --idle 30s
topo_wait_log "$TOPO_LOG" listening
if topo_impair_lan lan h1 h2 --dup 1% 2>/dev/null; then fail "--dup accepted on a LAN segment"; fi
topo_impair_lan lan h1 h2 --delay 5ms
out=$(topo_exec h1 "$probe" udp-send --to 192.168.5.11:7000 --count 150 --interval 2ms --wait 200ms)
topo_unimpair -q sw-lan
check "LAN UDP rtt min (ms)" "$(val rtt_min_ms "$out")" "x >= 9.9" || fail "LAN delay"
check "LAN UDP rtt p50 (ms)" "$(val rtt_p50_ms "$out")" "x >= 9.9" || fail "LAN delay"
for dir in a2b b2a; do tool_held "$dir" 4990 4990 5010 5010 || fail "LAN delay"; done
echo "impair conditions: ok"
