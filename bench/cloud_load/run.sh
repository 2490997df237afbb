#!/usr/bin/env bash
# The device-list load of an account of 200 cameras over 5 regions and 10 gateways: the client in
# host a, the cloud simulator in host b, router r between them delaying 20 ms each way. The
# flavour's two portals answer in a's own loopback (a second simulator instance that hands out
# b's URLs); everything the load asks for crosses r.
# Then accounts of 1,000, 10,000 and 30,000 online cameras (BIG_ACCOUNTS="1 10 30", thousands; ""
# skips them) through the real Camera tab and the real plug-in, which connects every online mains
# camera as the application does: the longest UI-thread block and the time to the list, then
# WATCH_S seconds (1 by default) of what the connects cost (CPU, threads, memory, states).
# usage: run.sh CLOUD_LOAD_BENCH NIMBRA_CLOUDSIM FIXTURE SDC_PORTAL_URL UAC_PORTAL_URL CLOUD_LOAD_UI BIG_FIXTURE PLUGIN
set -euo pipefail
BENCH=$1 SIM=$2 FIXTURE=$3 SDC=$4 UAC=$5 UI=$6 BIG_FIXTURE=$7 PLUGIN=$8
source "$NIMBRA_TOPOLOGY"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
port_of() { local p=${1##*:}; [[ "$p" =~ ^[0-9]+$ ]] && echo "$p" || echo 443; }
portal_ports=(--port "$(port_of "$SDC")")
if [ "$(port_of "$UAC")" != "$(port_of "$SDC")" ]; then portal_ports+=(--port "$(port_of "$UAC")"); fi
cloud_port=$(port_of "$SDC")

wait_file() { for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done; echo "no $1" >&2; exit 1; }

topo_impaired_pair a b r
topo_impair r "$TOPO_R_IF_A" "$TOPO_R_IF_B" --delay 20ms

# CAPTURE=FILE keeps a packet capture of a's side of the path, to see where the round trips go.
if [ -n "${CAPTURE:-}" ]; then
  topo_spawn a dumpcap -q -i eth0 -f "tcp" -w "$work/cap.pcapng"
  cap_pid=$TOPO_PID
  for _ in $(seq 50); do [ -s "$work/cap.pcapng" ] && break; sleep 0.1; done
fi

# One pass of the bench against a fresh cloud in b (and portals in a) started with OPTIONS.
# LABEL prefixes the case names ("" for the cloud as it is).
pass() {
  local label=$1; shift
  start_cloud "$FIXTURE" "$@"
  topo_exec a env NIMBRA_CLOUD_CA_FILE="$work/ca.pem" QT_LOGGING_RULES="*.debug=false" "$BENCH" \
    --user many@example.com --password secret123 --label "$label" \
    --rtt-url "https://10.0.2.2:$cloud_port/api/v1/app-startup" --runs "${RUNS:-7}"
  stop_cloud
}

# A fresh cloud in b (and portals in a) serving FIXTURE, started with OPTIONS.
start_cloud() {
  local fixture=$1; shift
  rm -f "$work"/*.ready "$work"/*.pem
  topo_spawn a "$SIM" --fixture "$fixture" --bind 127.0.0.1 "${portal_ports[@]}" --host 10.0.2.2 "$@" \
    --ca-out "$work/portal.pem" --ready-file "$work/portal.ready"
  portal_pid=$TOPO_PID
  topo_spawn b "$SIM" --fixture "$fixture" --bind 10.0.2.2 --port "$cloud_port" "$@" \
    --ca-out "$work/cloud.pem" --ready-file "$work/cloud.ready"
  sim_pid=$TOPO_PID
  wait_file "$work/portal.ready"
  wait_file "$work/cloud.ready"
  cat "$work/cloud.pem" "$work/portal.pem" >"$work/ca.pem"
}

stop_cloud() {
  topo_stop "$sim_pid"
  topo_stop "$portal_pid"
}

# Before: the HTTP library compressing by itself at its default brotli quality (11), as the
# simulator did. Then the cloud as it is (one origin). Last, as production hosts it: each
# region's configuration service and each gateway on an origin of its own, so the client's
# per-origin connection limit (6) no longer queues the 10 gateway requests behind one another,
# while the first load opens a connection to each.
pass before_ --brotli-quality 11
pass ""
pass per_service_ --service-ports 20000

# The big accounts through the Camera tab (offscreen: the widgets lay out and paint as on a screen).
if [ -n "${BIG_ACCOUNTS-1 10 30}" ]; then
  start_cloud "$BIG_FIXTURE"
  cd "$work"  # the plug-in writes its log file where it runs
  for k in ${BIG_ACCOUNTS-1 10 30}; do
    topo_exec a env NIMBRA_CLOUD_CA_FILE="$work/ca.pem" QT_LOGGING_RULES="*.debug=false" QT_QPA_PLATFORM=offscreen \
      "$UI" --user "big${k}k@example.com" --password secret123 --label "cameras_${k}k_" \
      --p2p-plugin "$PLUGIN" --watch "${WATCH_S:-1}"
  done
  stop_cloud
fi

if [ -n "${CAPTURE:-}" ]; then
  sleep 0.5
  topo_stop "$cap_pid"
  cp "$work/cap.pcapng" "$CAPTURE"
fi
