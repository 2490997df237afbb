# Helpers of the connect scenarios, sourced after the shared topology functions.

# set_nat NS WAN_IF cone|symmetric: replaces the router's NAT.
set_nat() {
    ip netns exec "$1" nft delete table ip nimbra_nat 2>/dev/null || true
    topo_nat "$1" "$2" "$3"
}

WORK=${KEEP_WORK:-$(mktemp -d)}
mkdir -p "$WORK"

fail() {
    echo "FAIL: $*" >&2
    for f in "$WORK"/*.log; do
        [ -f "$f" ] && { echo "--- $f"; grep -v '^send \|^recv ' "$f" | tail -n 40; } >&2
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

# spawn NS LOGNAME CMD...: a background program whose output goes to $WORK/LOGNAME.log
spawn() {
    local ns=$1 log=$2; shift 2
    ip netns exec "$ns" "$@" >"$WORK/$log.log" 2>&1 &
    SPAWNED=$!
}
