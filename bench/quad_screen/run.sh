#!/usr/bin/env bash
# Four 1080p25 cameras: the client's quad screen pinned to two cores for
# NIMBRA_QUAD_SECONDS (60), and the plug-in alone fed the same kind of stream (bench/media's quad
# case) in the same run, as the anchor.
# Usage: run.sh BUILD_DIR BENCH RENDEZVOUS CAMERA_SIM CLOUD_SIM PLUGIN
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1 bench=$2 rendezvous=$3 camera=$4 cloud=$5 plugin=$6
seconds=${NIMBRA_QUAD_SECONDS:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== plug-in alone, four 1080p25 cameras"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v 250 -c:v libx264 -preset veryfast \
  -tune zerolatency -bf 0 -g 50 -b:v 4M -pix_fmt yuv420p "$work/hd.h264"
"$root/scripts/in-xvfb" "$build/bench/media/media_quad_cameras" "$work/hd.h264" "$seconds" 2>/dev/null |
  grep -E '^(cores|camera|shown|result)' | sed 's/^result quad_/result plugin_only_/; s/ quad_fed_/ plugin_only_fed_/'

echo "== the client's quad screen, two cores"
# The client pins itself to the first two CPUs it may use once its simulators run (they stay
# unpinned).
LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe QT_QPA_PLATFORM=xcb \
  "$root/scripts/in-xvfb" "$bench" "$seconds" "$root/client/tests/quad/e2e_quad_accounts.json" \
  "$rendezvous" "$camera" "$cloud" "$plugin" 2 2>/dev/null | grep -E '^(slot|cores|result)'
