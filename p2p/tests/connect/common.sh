# Helpers of the connect scenarios, sourced after the shared topology functions.

# set_nat NS WAN_IF cone|symmetric: replaces the router's NAT.
set_nat() {
    ip netns exec "$1" nft delete table ip nimbra_nat 2>/dev/null || true
    topo_nat "$1" "$2" "$3"
}

WORK=${KEEP_WORK:-$(mktemp -d -p "${NIMBRA_TEST_TMP:-${TMPDIR:-/tmp}}")}
mkdir -p "$WORK"

fail() {
    echo "FAIL: $*" >&2
    for f in "$WORK"/*.log; do
        [ -f "$f" ] && { echo "--- $f"; grep -v '^send \|^recv ' "$f" | tail -n 40; } >&2
    done
    exit 1
}

# running PID: true while the process runs (a child that has ended but is not yet reaped is a
# zombie, which kill -0 would still find).
running() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# wait_for FILE PATTERN PID...: waits until PATTERN shows in FILE, as long as every one of the
# processes that are to bring it about runs; fails as soon as one has ended without it. There is
# no deadline here: the load on the machine decides how long a step takes, and a process that
# hangs is ended by the test's own time-out.
wait_for() {
    local file=$1 pattern=$2 pid
    shift 2
    # Where the script stands, should the test's time-out end it.
    echo "waiting for '$pattern' in $(basename "$file")" >&2
    while ! grep -q -- "$pattern" "$file" 2>/dev/null; do
        for pid in "$@"; do
            if ! running "$pid"; then
                grep -q -- "$pattern" "$file" 2>/dev/null && return 0
                fail "no '$pattern' in $file: process $pid ended"
            fi
        done
        sleep 0.05
    done
}

# spawn NS LOGNAME CMD...: a background program whose output goes to $WORK/LOGNAME.log
spawn() {
    local ns=$1 log=$2; shift 2
    ip netns exec "$ns" "$@" >"$WORK/$log.log" 2>&1 &
    SPAWNED=$!
}
