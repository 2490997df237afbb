#!/usr/bin/env bash
# Media benchmarks, each against its floor measured in the same run:
#   decode: the plug-in's decode stage vs ffmpeg decoding the same stream to nothing, one thread
#   render: the plug-in's GL player vs a minimal GL program with the same shader and sizes
#   quad:   four 1080p25 cameras at once (frames shown and dropped)
# Usage: bench/media/run.sh [build-dir]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
bin=$build/bench/media
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Camera-like streams: no B-frames, a key frame every 2 s, a moving test picture.
make_stream() { # name size frames bitrate
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$2:rate=25" -frames:v "$3" -c:v libx264 \
    -preset veryfast -tune zerolatency -bf 0 -g 50 -b:v "$4" -pix_fmt yuv420p "$work/$1.h264"
}
make_stream hd 1920x1080 250 4M
make_stream uhd 3840x2160 100 12M

floor_decode() { # file -> seconds (best of 3)
  local best=
  for _ in 1 2 3; do
    local t
    t=$(ffmpeg -hide_banner -benchmark -threads 1 -i "$1" -f null - 2>&1 | sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p')
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  echo "$best"
}
ratio() { awk "BEGIN{printf \"%.3f\", $1 / $2}"; }

echo "== decode (one thread)"
for s in hd uhd; do
  floor=$(floor_decode "$work/$s.h264")
  ours=$("$bin/media_decode_stage" "$work/$s.h264" 3 2>/dev/null | cut -d' ' -f1)
  echo "$s: ours ${ours}s, ffmpeg floor ${floor}s, ratio $(ratio "$ours" "$floor")"
  echo "result decode_${s}_ffmpeg $floor s lower decode_${s}_ffmpeg"
  echo "result decode_${s}_plugin $ours s lower decode_${s}_ffmpeg"
done

echo "== render (1280x720 RGBA out)"
for s in hd uhd; do
  floor=$("$root/scripts/in-xvfb" "$bin/media_gl_floor" "$work/$s.h264" 200 2>/dev/null | tail -n 1)
  ours=$("$root/scripts/in-xvfb" "$bin/media_render_stage" "$work/$s.h264" 200 2>/dev/null | tail -n 1)
  echo "$s: ours ${ours}s/frame, GL floor ${floor}s/frame, ratio $(ratio "$ours" "$floor")"
  echo "result render_${s}_gl_floor $(awk "BEGIN{printf \"%.3f\", $floor * 1000}") ms lower render_${s}_gl_floor"
  echo "result render_${s}_plugin $(awk "BEGIN{printf \"%.3f\", $ours * 1000}") ms lower render_${s}_gl_floor"
done

echo "== four 1080p25 cameras"
"$root/scripts/in-xvfb" "$bin/media_quad_cameras" "$work/hd.h264" 10 2>/dev/null | grep -E '^(cores|camera|shown|result)'
