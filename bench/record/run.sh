#!/usr/bin/env bash
# Recording benchmarks, each against its anchor measured in the same run:
#   cost:   CPU time of a live 1080p25 camera (decode, sound) recording vs not recording
#   ts2mp4: the plug-in's TS to MP4 conversion of a 60 s 1080p clip vs `ffmpeg -c copy`
#   stop:   "stopRecord" of a 30-minute 1080p25 recording with sound (NIMBRA_RECORD_STOP_MINUTES)
#           through the host, and the longest wait of another camera's calls (every 20 ms) behind
#           it, vs the longest wait of the same calls with nothing else running
#   sound:  arrival to PCM block queued on SDL (dummy driver) vs arrival to picture handed to the
#           renderer, p50 and p99, for 10 s of a live 1080p25 camera with AAC sound
# Usage: bench/record/run.sh [build-dir]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
bin=$build/bench/record
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ratio() { awk "BEGIN{printf \"%.3f\", $1 / $2}"; }
min() { awk "BEGIN{print ($1 < $2) ? $1 : $2}"; }

# A camera-like stream: no B-frames, a key frame every 2 s, 6 s at 25 fps.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v 150 -c:v libx264 \
  -preset veryfast -tune zerolatency -bf 0 -g 50 -b:v 4M -pix_fmt yuv420p "$work/hd.h264"

echo "== recording cost (CPU seconds of 6 s of live 1080p25 with sound; best of 5, alternating)"
off=1e9; on=1e9
for _ in 1 2 3 4 5; do
  o=$("$bin/record_cost" "$work/hd.h264" off "$work/" 2>/dev/null | tail -n 1 | cut -d' ' -f1)
  n=$("$bin/record_cost" "$work/hd.h264" on "$work/" 2>/dev/null | tail -n 1 | cut -d' ' -f1)
  off=$(min "$o" "$off"); on=$(min "$n" "$on")
done
echo "off ${off}s, on ${on}s, ratio $(ratio "$on" "$off")"
echo "result record_off $off s lower record_off"
echo "result record_on $on s lower record_off"

echo "== ts2Mp4 (60 s 1080p25 clip with AAC; wall time, best of 3)"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25" -f lavfi -i "sine=frequency=1000:sample_rate=8000" \
  -t 60 -c:v libx264 -preset ultrafast -bf 0 -g 50 -b:v 4M -c:a aac -ac 1 -f mpegts "$work/clip.ts"
wall() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); awk "BEGIN{print $t1 - $t0}"; }
floor=1e9; ours=1e9
for _ in 1 2 3; do
  rm -f "$work/copy.mp4" "$work/ours.mp4"
  floor=$(min "$(wall ffmpeg -v error -y -i "$work/clip.ts" -c copy "$work/copy.mp4")" "$floor")
  ours=$(min "$(wall "$bin/record_ts2mp4" "$work/clip.ts" "$work/ours.mp4")" "$ours")
done
echo "ours ${ours}s, ffmpeg -c copy ${floor}s, ratio $(ratio "$ours" "$floor")"
echo "result ts2mp4_ffmpeg_copy $floor s lower ts2mp4_ffmpeg_copy"
echo "result ts2mp4_plugin $ours s lower ts2mp4_ffmpeg_copy"

echo "== stop of a long recording (1080p25 with AAC) while another camera is called every 20 ms"
minutes=${NIMBRA_RECORD_STOP_MINUTES:-30}
# On a disk, as a user's recording folder is (the temporary folder of the test environment is a
# small one in memory).
stop=$(mktemp -d "$build/record-stop.XXXXXX")
trap 'rm -rf "$work" "$stop"' EXIT
(cd "$stop" && "$bin/record_stop" "$work/hd.h264" "$stop/" "$minutes" 2>/dev/null) | grep -E '^[0-9]|^result'
for f in "$stop"/record-*.mp4; do
  echo "file: $(du -m "$f" | cut -f1) MB, $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$f") s"
done
rm -rf "$stop"

echo "== sound latency against the picture's (10 s of live 1080p25 with AAC)"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v 250 -c:v libx264 \
  -preset veryfast -tune zerolatency -bf 0 -g 50 -b:v 4M -pix_fmt yuv420p "$work/hd10.h264"
"$bin/record_sound_latency" "$work/hd10.h264" 2>/dev/null | grep -E '^(pictures|result)'
