# shellcheck shell=bash
# The demo world: the cloud, three rendezvous server addresses and a relay on a public segment,
# the client on a home LAN behind a cone NAT, and one camera simulator per online camera of the
# demo fixture, each on the site its fixture entry names:
#   lan        the client's own home LAN (found by LAN search, a direct session)
#   cone       another home behind a cone NAT (hole punching, a direct session)
#   symmetric  a home behind a symmetric NAT (punching fails: a relayed session)
# Source it inside scripts/in-netns (it uses tools/netns/topology.sh), then:
#   world_up BUILD_DIR WORK_DIR [CLOUD_PORT...]
#                                   start everything and wait until each part is ready; the logs
#                                   go to WORLD_LOGS (default WORK_DIR/logs)
#   world_down                      stop every process and remove every namespace made here
# Battery cameras (types 4 and 5) sleep: their simulators start when the cloud reports their wake-up
# (or a test calls world_wake ID).
# world_up leaves WORLD_CLIENT_NS (the namespace to run a client in), WORLD_HOME_PUBLIC (its home's
# public address), WORLD_CA (the cloud's test CA), WORLD_CLOUD (its origin), WORLD_KEYS (a folder
# with each camera's access key in a file named by its id) and WORLD_CAMERAS ("id site colour
# namespace tone awake|asleep" lines) behind. On a failure it names the part that did not start and
# its log file, and returns 1.
#
# NIMBRA_DEMO_IMPAIR impairs the cameras' uplinks (between the cameras and their NAT routers, and
# between the LAN camera and the client) with the impair tool's options, "--delay 30ms --loss 1%",
# or the same without dashes, "delay 30ms loss 1%" (no --dup: switches cannot duplicate).

WORLD_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORLD_FIXTURE=${WORLD_FIXTURE:-$WORLD_ROOT/sim/cloud/fixtures/demo.json}
WORLD_SERVERS=198.51.100.2,198.51.100.3,198.51.100.4
WORLD_RELAY=198.51.100.5:5000
WORLD_CLOUD_ADDR=198.51.100.20
WORLD_CLIENT_NS=client

# shellcheck source=../tools/netns/topology.sh
source "$WORLD_ROOT/tools/netns/topology.sh" || return 1

_world_say() { echo "demo: $*"; }

# _world_fail PART [LOG]: names the part that did not start, its log and the end of that log (a
# part that failed before it ran has none).
_world_fail() {
  if [ -z "${2:-}" ]; then echo "demo: $1 did not start" >&2; return 1; fi
  echo "demo: $1 did not start; its log: $2" >&2
  [ -f "$2" ] && tail -n 15 "$2" | sed 's/^/  | /' >&2
  return 1
}

# _world_spawn NAME NS CMD...: a background program whose output goes to $WORLD_LOGS/NAME.log;
# its pid joins the ones that world_down stops.
_world_spawn() {
  local name=$1 ns=$2; shift 2
  WORLD_LOG=$WORLD_LOGS/$name.log
  ip netns exec "$ns" "$@" >"$WORLD_LOG" 2>&1 &
  WORLD_PID=$!
  _TOPO_PIDS+=("$WORLD_PID")
}

# _world_wait NAME PID LOG REGEX [SECONDS]: wait until the program says it is ready; fails at once
# when it has ended.
_world_wait() {
  local name=$1 pid=$2 log=$3 pattern=$4 deadline=$((SECONDS + ${5:-20}))
  until grep -qE -- "$pattern" "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { _world_fail "$name (it ended)" "$log"; return 1; }
    [ $SECONDS -lt $deadline ] || { _world_fail "$name (not ready after ${5:-20} s)" "$log"; return 1; }
    sleep 0.05
  done
}

# The client has the cloud's portal origin built in (loopback): inside its namespace connections
# to that port go to the cloud on the public segment instead.
_world_portal() {
  local ns=$1 port=$2
  ip netns exec "$ns" sysctl -qw net.ipv4.conf.all.route_localnet=1 net.ipv4.conf.default.route_localnet=1
  ip netns exec "$ns" sysctl -qw "net.ipv4.conf.$3.route_localnet=1"
  ip netns exec "$ns" nft -f - <<NFT
table ip nimbra_portal {
  chain output {
    type nat hook output priority -100; policy accept;
    ip daddr 127.0.0.1 tcp dport $port dnat to $WORLD_CLOUD_ADDR:$port
  }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    ip saddr 127.0.0.0/8 oifname "$3" masquerade
  }
}
NFT
}

# "delay 30ms loss 1%" -> "--delay 30ms --loss 1%"; options already in the tool's form stay.
_world_impair_options() {
  local word out=() expect_value=0
  for word in $1; do
    if [ $expect_value = 1 ] || [[ "$word" == --* ]]; then out+=("$word"); expect_value=0
    else out+=("--$word"); expect_value=1
    fi
    [[ "$word" == --* ]] && expect_value=1
  done
  echo "${out[*]}"
}

_world_without_dup() {
  local word skip=0 out=()
  for word in $1; do
    if [ $skip = 1 ]; then skip=0; continue; fi
    if [[ "$word" == --*dup* ]]; then skip=1; continue; fi
    out+=("$word")
  done
  echo "${out[*]}"
}

# _world_impair_uplinks SEG ROUTER OPTIONS: impairs what the hosts of a LAN segment send their
# router (a2b) and what it sends them (b2a), on the segment's switch.
_world_impair_uplinks() {
  local seg=$1 router=$2 port=${_TOPO_PORT_OF[$1/$2]:-}
  [ -n "$port" ] || { echo "demo: $router is not on $seg" >&2; return 1; }
  ip netns exec "sw-$seg" sysctl -qw net.bridge.bridge-nf-call-iptables=1
  # shellcheck disable=SC2046  # the options are words on purpose
  _topo_start_impair "sw-$seg" "-m physdev --physdev-out $port" "-m physdev --physdev-in $port" \
    $(_world_without_dup "$3") || { _world_fail "the impairment of $seg (NIMBRA_DEMO_IMPAIR)" "$TOPO_IMPAIR_LOG"; return 1; }
}

# The online cameras of the fixture that have a simulator: "id key site colour tone type label"
# lines, fields separated by tabs.
_world_camera_table() {
  python3 - "$WORLD_FIXTURE" <<'PY'
import json, sys
for account in json.load(open(sys.argv[1]))["accounts"]:
    for d in account.get("devices", []):
        sim = d.get("sim")
        if sim and d.get("online", True):
            print("\t".join([d["deviceId"], d["accessKey"], sim["site"], sim["color"], str(sim.get("tone", 440)),
                             str(d.get("deviceType", 1)), d.get("alias", d["deviceId"])]))
PY
}

# _world_camera BUILD ID NS COLOUR TONE LABEL [OPTION...]: starts a camera's simulator.
_world_camera() {
  local build=$1 id=$2 ns=$3 colour=$4 tone=$5 label=$6; shift 6
  _world_spawn "camera-$id" "$ns" "$build/sim/camera/nimbra_camera_sim" --id "$id" --servers "$WORLD_SERVERS" \
    --camera --key-file "$WORLD_KEYS/$id" --color "$colour" --label "$label" --tone "$tone" \
    --scale 3 --fps 10 --lan-search --log "$WORLD_LOGS/camera-$id.jsonl" "$@"
}

# world_wake ID: wakes a sleeping battery camera (types 4 and 5) as the cloud's wake-up does: its
# simulator starts and logs in at once (no NAT probe). Nothing for a camera that is awake.
world_wake() {
  local spec=$WORLD_WORK/sleeping/$1 build ns colour tone label
  [ -f "$spec" ] || return 0
  mkdir "$WORLD_WORK/awake/$1" 2>/dev/null || return 0  # once, whoever asks first
  IFS=$'\t' read -r build ns colour tone label <"$spec"
  _world_camera "$build" "$1" "$ns" "$colour" "$tone" "$label" --fast
  echo "$WORLD_PID" >>"$WORLD_WORK/woken.pids"
  _world_say "woke camera $1"
}

# world_path_pattern ID SITE: what the camera's log shows for a session over its site's path: from
# the client's LAN address, from the home NAT's public address (punched), or through the relay.
world_path_pattern() {
  case $2 in
    lan) echo "session [0-9]+ $1 direct 192\.168\.1\.10:" ;;
    cone) echo "session [0-9]+ $1 direct ${WORLD_HOME_PUBLIC//./\\.}:" ;;
    symmetric) echo "session [0-9]+ $1 relay ${WORLD_RELAY%:*}:" ;;
  esac
}

# world_wait_login ID [SECONDS]: waits until the camera has logged in to the rendezvous servers.
world_wait_login() {
  local deadline=$((SECONDS + ${2:-30}))
  until grep -qE "^login $1 nat " "$WORLD_LOGS/rendezvous.log" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || { _world_fail "camera $1 (no login)" "$WORLD_LOGS/camera-$1.log"; return 1; }
    sleep 0.05
  done
}

# Wakes each sleeping camera whose wake-up the cloud reports (its "wakeup ID" lines); in the
# background until world_down.
_world_watch_wakeups() {
  local log=$1 id
  while :; do
    for id in $(sed -n 's/^wakeup //p' "$log" 2>/dev/null | sort -u); do world_wake "$id"; done
    sleep 0.2
  done
}

# Every camera of the fixture: the rendezvous servers know them while they are logged out (asleep
# or offline), so that a connect waits for them rather than giving the id up as unknown.
_world_known_ids() {
  python3 - "$WORLD_FIXTURE" <<'PY'
import json, sys
for account in json.load(open(sys.argv[1]))["accounts"]:
    for d in account.get("devices", []):
        print("--known", d["deviceId"])
PY
}

# world_up BUILD_DIR WORK_DIR [CLOUD_PORT...]
world_up() {
  local build=$1 work=$2; shift 2
  local ports=("$@") p
  [ ${#ports[@]} -gt 0 ] || ports=(18443)
  WORLD_LOGS=${WORLD_LOGS:-$work/logs}
  WORLD_KEYS=$work/keys
  mkdir -p "$WORLD_LOGS" "$WORLD_KEYS"
  chmod 700 "$WORLD_KEYS"
  TOPO_LOG_DIR=$WORLD_LOGS

  # The internet: rendezvous servers, relay and cloud.
  topo_segment pub 198.51.100.0/24 || return 1
  topo_attach rv pub 2 || return 1
  ip -n rv addr add 198.51.100.3/24 dev "$TOPO_IF"
  ip -n rv addr add 198.51.100.4/24 dev "$TOPO_IF"
  topo_attach relay pub 5 || return 1
  topo_attach cloud pub 20 || return 1
  # Three homes: the user's own (client and LAN camera), one behind a cone NAT, one behind a
  # symmetric NAT.
  topo_segment home 192.168.1.0/24 || return 1
  topo_host "$WORLD_CLIENT_NS" home || return 1   # 192.168.1.10, the first host
  local client_if=$TOPO_IF
  topo_router nat-home home pub cone || return 1
  WORLD_HOME_PUBLIC=$TOPO_WAN_ADDR
  topo_firewall nat-home "$TOPO_WAN_IF" || return 1
  topo_segment cone 192.168.2.0/24 || return 1
  topo_router nat-cone cone pub cone || return 1
  topo_firewall nat-cone "$TOPO_WAN_IF" || return 1
  topo_segment symmetric 192.168.3.0/24 || return 1
  topo_router nat-sym symmetric pub symmetric || return 1
  topo_firewall nat-sym "$TOPO_WAN_IF" || return 1
  for p in "${ports[@]}"; do _world_portal "$WORLD_CLIENT_NS" "$p" "$client_if" || return 1; done

  _world_spawn relay relay "$build/sim/relay/nimbra_relay" --bind 198.51.100.5 --port 5000
  local relay_pid=$WORLD_PID relay_log=$WORLD_LOG
  _world_spawn rendezvous rv "$build/sim/rendezvous/nimbra_rendezvous" --bind 198.51.100.2 \
    --bind 198.51.100.3 --bind 198.51.100.4 --relay "$WORLD_RELAY" --verbose $(_world_known_ids)
  local rv_pid=$WORLD_PID rv_log=$WORLD_LOG
  local cloud_args=()
  for p in "${ports[@]}"; do cloud_args+=(--port "$p"); done
  WORLD_CA=$work/cloud-ca.pem
  rm -f "$work/cloud-ready"
  _world_spawn cloud cloud "$build/sim/cloud/nimbra_cloudsim" --fixture "$WORLD_FIXTURE" \
    --bind "$WORLD_CLOUD_ADDR" "${cloud_args[@]}" --ca-out "$WORLD_CA" --ready-file "$work/cloud-ready"
  local cloud_pid=$WORLD_PID cloud_log=$WORLD_LOG
  _world_wait relay "$relay_pid" "$relay_log" "relay ready" || return 1
  _world_wait "rendezvous server" "$rv_pid" "$rv_log" "rendezvous ready" || return 1
  _world_wait "cloud simulator" "$cloud_pid" "$cloud_log" "serving" || return 1
  WORLD_CLOUD=$(cat "$work/cloud-ready")

  # One simulator per camera, each on a host of its own on its site's LAN; battery cameras sleep
  # until the cloud wakes them.
  WORLD_WORK=$work
  mkdir -p "$work/sleeping" "$work/awake"
  local id key site colour tone type label n=0 ns state
  WORLD_CAMERAS=""
  local -a cam_ids=() cam_pids=() cam_logs=()
  while IFS=$'\t' read -r id key site colour tone type label; do
    n=$((n + 1)); ns=cam$n
    case $site in
      lan) topo_host "$ns" home || return 1 ;;
      cone) topo_host "$ns" cone || return 1 ;;
      symmetric) topo_host "$ns" symmetric || return 1 ;;
      *) echo "demo: camera $id has an unknown site '$site'" >&2; return 1 ;;
    esac
    (umask 077; printf '%s' "$key" >"$WORLD_KEYS/$id")
    if [ "$type" = 4 ] || [ "$type" = 5 ]; then
      printf '%s\t%s\t%s\t%s\t%s\n' "$build" "$ns" "$colour" "$tone" "$label" >"$work/sleeping/$id"
      state=asleep
    else
      _world_camera "$build" "$id" "$ns" "$colour" "$tone" "$label"
      cam_ids+=("$id"); cam_pids+=("$WORLD_PID"); cam_logs+=("$WORLD_LOG")
      state=awake
    fi
    WORLD_CAMERAS+="$id $site $colour $ns $tone $state"$'\n'
  done < <(_world_camera_table)
  [ "$n" -gt 0 ] || { echo "demo: no camera in $WORLD_FIXTURE" >&2; return 1; }
  _world_watch_wakeups "$cloud_log" &
  _TOPO_PIDS+=("$!")

  local i
  for i in "${!cam_ids[@]}"; do
    _world_wait "camera ${cam_ids[$i]}" "${cam_pids[$i]}" "${cam_logs[$i]}" "^listening " || return 1
    # Logged in: the rendezvous servers know where to find it.
    _world_wait "camera ${cam_ids[$i]} (its login; the rendezvous log: $rv_log)" "${cam_pids[$i]}" "$rv_log" \
      "^login ${cam_ids[$i]} nat " 60 || return 1
  done

  if [ -n "${NIMBRA_DEMO_IMPAIR:-}" ]; then
    # On the cameras' LAN switches, before the NAT routers: a packet held back inside a NAT router
    # would meet a symmetric NAT's port choice twice and lose its mapping, which no uplink does.
    # A switch cannot duplicate, so --dup is left out.
    local opts lan_cam
    opts=$(_world_impair_options "$NIMBRA_DEMO_IMPAIR")
    lan_cam=$(awk '$2 == "lan" {print $4; exit}' <<<"$WORLD_CAMERAS")
    _world_impair_uplinks cone nat-cone "$opts" && _world_impair_uplinks symmetric nat-sym "$opts" || return 1
    if [ -n "$lan_cam" ]; then
      # shellcheck disable=SC2046  # the options are words on purpose
      topo_impair_lan home "$lan_cam" "$WORLD_CLIENT_NS" $(_world_without_dup "$opts") ||
        { _world_fail "the LAN impairment (NIMBRA_DEMO_IMPAIR)" "$TOPO_IMPAIR_LOG"; return 1; }
    fi
    _world_say "cameras' uplinks impaired: $opts"
  fi
  _world_say "ready: cloud $WORLD_CLOUD, $n cameras ($(awk 'NF {printf "%s%s %s%s", s, $1, $2, ($6 == "asleep" ? " asleep until woken" : ""); s=", "}' <<<"$WORLD_CAMERAS")); logs in $WORLD_LOGS"
}

world_down() {
  # Every program is asked to stop at once, so that their shutdowns overlap.
  local pid deadline=$((SECONDS + 3))
  # The watcher first, so that it wakes nothing more; then the cameras it woke join the rest.
  [ ${#_TOPO_PIDS[@]} -eq 0 ] || kill -TERM "${_TOPO_PIDS[@]}" 2>/dev/null || true
  if [ -n "${WORLD_WORK:-}" ] && [ -f "$WORLD_WORK/woken.pids" ]; then
    while read -r pid; do _TOPO_PIDS+=("$pid"); kill -TERM "$pid" 2>/dev/null || true; done <"$WORLD_WORK/woken.pids"
    rm -f "$WORLD_WORK/woken.pids"
  fi
  for pid in "${_TOPO_PIDS[@]}"; do
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
  done
  topo_teardown
}
