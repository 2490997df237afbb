#!/usr/bin/env python3
"""Sound and recording end to end: nimbra_host_harness drives the real plug-in against the
rendezvous and camera simulators (own network namespace, virtual display). Sound goes to SDL's disk
driver, whose file holds what a listener would have heard; recordings are read back with ffprobe."""
import array
import cmath
import json
import math
import os
import queue
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from camera_e2e_test import CAMERA, KEY, RENDEZVOUS, SERVERS, Harness, Lines  # noqa: E402

os.environ["SDL_AUDIODRIVER"] = "disk"


def wait_until(predicate, timeout=20, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def dominant_frequency(samples, rate):
    """The frequency (5 Hz steps, 100 to 3000 Hz) with the most energy."""
    best, best_power = 0, -1.0
    for f in range(100, 3001, 5):
        w = cmath.exp(-2j * math.pi * f / rate)
        acc, z = 0j, 1 + 0j
        for s in samples:
            acc += s * z
            z *= w
        power = abs(acc)
        if power > best_power:
            best, best_power = f, power
    return best


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                          "stream=codec_name,width,height,sample_rate,nb_read_frames", "-of", "json", str(path)],
                         capture_output=True, text=True).stdout
    return json.loads(out or "{}").get("streams", [])


def first_frame_is_key(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-read_intervals", "%+#1",
                          "-show_entries", "frame=key_frame", "-of", "csv=p=0", str(path)],
                         capture_output=True, text=True).stdout
    return out.startswith("1")


class SoundAndRecording(unittest.TestCase):
    CAMERAS = {
        "CAM-AAC": ["--fps", "10"],
        "CAM-G711": ["--fps", "10", "--audio", "g711a"],
        "CAM-REC": ["--fps", "10", "--scale", "2", "--silence-after", "120"],
        "CAM-REC265": ["--fps", "10", "--scale", "2", "--video", "h265", "--audio", "g711a", "--silence-after", "360"],
        "CAM-EXIT": ["--fps", "10"],
        "CAM-KILL": ["--fps", "10"],
        "CAM-EARLY265": ["--fps", "10", "--scale", "2", "--video", "h265", "--audio", "g711a"],
        "CAM-QUIT-A": ["--fps", "10"],
        "CAM-QUIT-B": ["--fps", "10"],
    }

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(dir=os.environ.get("NIMBRA_TEST_TMP"))
        cls.dir = Path(cls.tmp.name)
        key_file = cls.dir / "key.txt"
        key_file.write_text(KEY)
        cls.procs = []
        binds = sum((["--bind", a] for a in SERVERS.split(",")), [])
        cls.procs.append(subprocess.Popen([RENDEZVOUS, *binds], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        cls.logs = {}
        for device, args in cls.CAMERAS.items():
            cls.logs[device] = cls.dir / f"{device}.jsonl"
            proc = subprocess.Popen([CAMERA, "--servers", SERVERS, "--camera", "--key-file", str(key_file),
                                     "--id", device, "--log", str(cls.logs[device]), *args],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            cls.procs.append(proc)
            assert Lines(proc.stdout).wait_for(lambda l: l.startswith("listening")), "camera did not log in"

    @classmethod
    def tearDownClass(cls):
        for proc in cls.procs:
            proc.terminate()
        for proc in cls.procs:
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
        cls.tmp.cleanup()

    def harness(self, name, *extra):
        """A harness whose sound device writes into its own file."""
        sound = self.dir / f"{name}.raw"
        os.environ["SDL_DISKAUDIOFILE"] = str(sound)
        h = Harness(self.dir, *extra)
        h.command(listen="nimbra_msg_callback")
        h.command(listen="nimbra_av_callback")
        self.assertEqual(h.call("APP_init", {"bAutoReconnect": True, "nEncryMethodOfMsg": True,
                                             "nEncryMethodOfAV": False}), 0)
        return h, sound

    def play(self, h, device, mute):
        self.assertEqual(h.call("APP_connect", {"deviceId": device, "stunServers": SERVERS, "accessKey": KEY,
                                                "localIp": ""}), 0)
        h.wait_event("nimbra_msg_callback", {"pSN": device, "pMsg": "10"})
        texture = h.call("preparePlay", {"deviceId": device})
        self.assertGreater(texture, 0)
        self.assertIsNone(h.call("startVideo", {"deviceId": device, "quality": 1, "isMute": 1 if mute else 0}))
        return texture

    def av_count(self, h, device, kind):
        # Events that came while no command was waiting for its answer are still in the pipe.
        while True:
            try:
                line = h.out.queue.get_nowait()
            except queue.Empty:
                break
            if line is None:
                break
            value = json.loads(line)
            if "event" in value:
                h.events.append((value["event"], value.get("value")))
        return sum(1 for c, v in h.events
                   if c == "nimbra_av_callback" and v.get("pSN") == device and v.get("avType") == kind)

    def heard(self, sound):
        """The device's output as 16-bit mono samples (the simulators' format: 8000 Hz, 16 bits, mono)."""
        samples = array.array("h")
        samples.frombytes(sound.read_bytes()[: (sound.stat().st_size // 2) * 2])
        return samples

    def check_tone(self, sound, seconds=1.0):
        need = int(8000 * 2 * (seconds + 0.6))
        self.assertTrue(wait_until(lambda: sound.exists() and sound.stat().st_size >= need), "no sound")
        samples = self.heard(sound)
        loud = [s for s in samples if abs(s) > 1000]
        self.assertGreater(len(loud), 2000, "the tone, not silence")
        start = next(i for i, s in enumerate(samples) if abs(s) > 1000)
        self.assertAlmostEqual(dominant_frequency(samples[start:start + 4000], 8000), 440, delta=5)

    def test_sound_plays_only_when_not_muted(self):
        for device in ("CAM-AAC", "CAM-G711"):
            with self.subTest(device=device):
                h, sound = self.harness(device)
                self.play(h, device, mute=True)
                h.wait_event("nimbra_av_callback", {"pSN": device, "avType": 1})
                # Muted: the camera is not asked for sound and nothing reaches the device.
                seen = self.av_count(h, device, 1)
                self.assertTrue(wait_until(lambda: self.av_count(h, device, 1) >= seen + 10))
                self.assertEqual(self.av_count(h, device, 0), 0)
                self.assertFalse(sound.exists())
                self.assertEqual(h.call("startAudio", {"deviceId": device}), 48)
                self.check_tone(sound)
                self.assertEqual(h.call("stopAudio", {"deviceId": device}), 48)
                self.assertEqual(h.call("destroyPlay", {"deviceId": ""}), 1)
                self.assertEqual(h.call("APP_disconnect", {"deviceId": device}), 0)
                self.assertEqual(h.finish(), 0)

    def sent_video(self, device):
        def silence():
            for line in self.logs[device].read_text().splitlines():
                entry = json.loads(line)
                if entry.get("event") == "silence":
                    return entry
            return None
        entry = wait_until(silence, timeout=60)
        self.assertIsNotNone(entry, "the camera never went silent")
        return entry["video_sent"]

    def refused(self, h, method, args):
        answer = h.command(method=method, args=args, wait=True)
        self.assertIn("error", answer, f"{method} {args}: {answer}")

    def recordings(self, folder):
        return sorted(p for p in folder.iterdir() if p.suffix == ".mp4")

    def test_recording_holds_every_frame_from_its_first_key_frame(self):
        cases = [("CAM-REC", "h264", "aac"), ("CAM-REC265", "hevc", "pcm_alaw")]
        for device, video, audio in cases:
            with self.subTest(device=device):
                folder = self.dir / f"rec-{device}"
                folder.mkdir()
                h, _ = self.harness(device)
                # Refused, and said so: not playing yet, and a folder that does not exist.
                self.refused(h, "startRecord", {"deviceId": device, "path": str(folder) + "/"})
                self.play(h, device, mute=False)
                # The file takes its codecs from the frames received so far.
                h.wait_event("nimbra_av_callback", {"pSN": device, "avType": 1})
                h.wait_event("nimbra_av_callback", {"pSN": device, "avType": 0})
                self.refused(h, "startRecord", {"deviceId": device, "path": str(folder) + "/missing/"})
                self.assertIsNone(h.call("startRecord", {"deviceId": device, "path": str(folder) + "/"}))
                sent = self.sent_video(device)
                self.assertTrue(wait_until(lambda: self.av_count(h, device, 1) >= sent))
                # Everything arrived; the recording has taken it once the file stops growing. The
                # file grows a key-frame group at a time (the last group reaches it at the stop), so
                # it must stand still for longer than one group takes to write.
                files = wait_until(lambda: self.recordings(folder))
                self.assertEqual(len(files), 1, files)
                sizes = []

                def settled():
                    sizes.append(files[0].stat().st_size)
                    return len(sizes) >= 6 and len(set(sizes[-6:])) == 1
                self.assertTrue(wait_until(settled, step=0.5, timeout=30))
                self.assertIsNone(h.call("stopRecord", {"deviceId": device}))
                self.assertEqual(h.call("destroyPlay", {"deviceId": ""}), 1)
                self.assertEqual(h.finish(), 0)

                self.assertRegex(files[0].name, r"^record-\d{13}\.mp4$")
                streams = probe(files[0])
                self.assertEqual([s["codec_name"] for s in streams], [video, audio])
                self.assertEqual((streams[0]["width"], streams[0]["height"]), (320, 180))  # SD at scale 2
                self.assertTrue(first_frame_is_key(files[0]))
                frames = int(streams[0]["nb_read_frames"])
                # From the camera's first key frame, or (had the start come late) from a later one: its
                # key frames come every 2 s, 20 frames at 10 fps.
                self.assertIn(frames, [sent - 20 * k for k in range(0, sent // 20 + 1) if sent - 20 * k > 0])
                self.assertEqual(streams[1]["sample_rate"], "8000")

    def test_recording_started_before_the_first_frame_takes_the_cameras_codec(self):
        device = "CAM-EARLY265"
        folder = self.dir / "rec-early"
        folder.mkdir()
        h, _ = self.harness(device)
        self.play(h, device, mute=False)
        # Right after "startVideo": the plug-in still holds its start values (H.264, AAC).
        self.assertIsNone(h.call("startRecord", {"deviceId": device, "path": str(folder) + "/"}))
        self.assertTrue(wait_until(lambda: self.av_count(h, device, 1) >= 30))  # a key frame every 2 s
        self.assertIsNone(h.call("stopRecord", {"deviceId": device}))
        self.assertEqual(h.call("destroyPlay", {"deviceId": ""}), 1)
        self.assertEqual(h.finish(), 0)
        files = self.recordings(folder)
        self.assertEqual(len(files), 1, files)
        streams = probe(files[0])
        self.assertEqual(len(streams), 2, streams)
        self.assertEqual(streams[0]["codec_name"], "hevc")
        self.assertEqual((streams[0]["width"], streams[0]["height"]), (320, 180))
        self.assertGreater(int(streams[0]["nb_read_frames"]), 0)
        self.assertTrue(first_frame_is_key(files[0]))

    def test_exit_while_recording_leaves_a_playable_file(self):
        folder = self.dir / "rec-exit"
        folder.mkdir()
        h, _ = self.harness("CAM-EXIT", "--exit")
        self.play(h, "CAM-EXIT", mute=False)
        self.assertIsNone(h.call("startRecord", {"deviceId": "CAM-EXIT", "path": str(folder) + "/"}))
        count = self.av_count(h, "CAM-EXIT", 1)
        self.assertTrue(wait_until(lambda: self.av_count(h, "CAM-EXIT", 1) >= count + 30))
        h.call("APP_uninit")
        self.assertEqual(h.finish(), 0, "".join(h.err.all))
        files = self.recordings(folder)
        self.assertEqual(len(files), 1)
        streams = probe(files[0])
        self.assertEqual([s["codec_name"] for s in streams], ["h264", "aac"])
        self.assertGreater(int(streams[0]["nb_read_frames"]), 0)

    def test_calls_racing_the_exit_start_no_record_thread_after_it(self):
        # One camera's recording stopped, another's play and recording started, and the host's exit,
        # all sent at once: the exit handler may run while the calls still do; no record thread may
        # begin after it closed the cameras' threads.
        folder = self.dir / "rec-quit"
        folder.mkdir()
        h, _ = self.harness("CAM-QUIT", "--exit")
        for device in ("CAM-QUIT-A", "CAM-QUIT-B"):
            self.assertEqual(h.call("APP_connect", {"deviceId": device, "stunServers": SERVERS, "accessKey": KEY,
                                                    "localIp": ""}), 0)
            h.wait_event("nimbra_msg_callback", {"pSN": device, "pMsg": "10"})
            self.assertGreater(h.call("preparePlay", {"deviceId": device}), 0)
        self.assertIsNone(h.call("startVideo", {"deviceId": "CAM-QUIT-A", "quality": 1, "isMute": 0}))
        self.assertIsNone(h.call("startRecord", {"deviceId": "CAM-QUIT-A", "path": str(folder) + "/"}))
        h.wait_event("nimbra_av_callback", {"pSN": "CAM-QUIT-A", "avType": 1})
        for method, args in (("stopRecord", {"deviceId": "CAM-QUIT-A"}),
                             ("startVideo", {"deviceId": "CAM-QUIT-B", "quality": 1, "isMute": 0}),
                             ("startRecord", {"deviceId": "CAM-QUIT-B", "path": str(folder) + "/"})):
            h.next_id += 1
            h.proc.stdin.write(json.dumps({"id": h.next_id, "method": method, "args": args}) + "\n")
        self.assertEqual(h.finish(), 0)
        h.out.wait_for(lambda l: False, 30)  # both streams read to their end
        h.err.wait_for(lambda l: False, 30)
        # The plug-in's lines, in order: the exit handler closes both cameras' video threads, one
        # camera after the other (a recording started in between is stopped by it).
        lines = [l.strip() for l in h.err.all + h.out.all if l.startswith(("CreateThread_", "CloseHandle_"))]
        closed = [i for i, l in enumerate(lines) if l == "CloseHandle_Video"]
        self.assertEqual(len(closed), 2, lines)
        self.assertNotIn("CreateThread_Record", lines[closed[-1]:], lines)

    def test_kill_while_recording_leaves_the_complete_key_frame_groups(self):
        folder = self.dir / "rec-kill"
        folder.mkdir()
        h, _ = self.harness("CAM-KILL")
        self.play(h, "CAM-KILL", mute=False)
        self.assertIsNone(h.call("startRecord", {"deviceId": "CAM-KILL", "path": str(folder) + "/"}))
        count = self.av_count(h, "CAM-KILL", 1)
        # Key frames every 2 s (20 frames): the first comes within 20 frames of the start, and a
        # group reaches the disk once the frame after the next key frame is written, so 70 more
        # frames bring two whole groups (40 frames) and the frame that puts the second on disk.
        self.assertTrue(wait_until(lambda: self.av_count(h, "CAM-KILL", 1) >= count + 70, timeout=30))
        files = self.recordings(folder)
        self.assertEqual(len(files), 1, files)
        # How soon the record thread writes what arrived is the machine's load: the kill comes once
        # the file as it stands reads two whole groups.
        def frames_on_disk():
            streams = probe(files[0])
            return int(streams[0].get("nb_read_frames", 0)) if streams else 0
        self.assertTrue(wait_until(lambda: frames_on_disk() >= 40, timeout=60, step=0.5),
                        f"{frames_on_disk()} frames on disk after two whole groups arrived")
        h.proc.kill()  # SIGKILL: no exit handler, no finished file
        h.proc.wait(timeout=30)
        streams = probe(files[0])
        self.assertEqual([s["codec_name"] for s in streams], ["h264", "aac"])
        self.assertGreaterEqual(int(streams[0]["nb_read_frames"]), 40)
        self.assertTrue(first_frame_is_key(files[0]))
        # Every frame of both streams decodes without an error. (Decoded by ffprobe: ffmpeg's own output
        # stage, at a frame rate it guesses, complains when two frames a millisecond off the camera's
        # 100 ms round to the same output time; that says nothing of the file.)
        decoded = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames",
                                  "-of", "csv=p=0", str(files[0])], capture_output=True, text=True)
        self.assertEqual((decoded.returncode, decoded.stderr), (0, ""))
        self.assertTrue(all(int(n) > 0 for n in decoded.stdout.split()), decoded.stdout)

    def test_ts2mp4_converts_a_clip(self):
        h, _ = self.harness("ts")
        ts, mp4 = self.dir / "alert-1.ts", self.dir / "alert-1.mp4"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f",
                        "lavfi", "-i", "sine=frequency=1000:sample_rate=8000", "-t", "5", "-c:v", "libx264",
                        "-preset", "ultrafast", "-c:a", "aac", "-ac", "1", "-f", "mpegts", str(ts)], check=True)
        self.assertEqual(h.call("ts2Mp4", {"inFile": str(ts), "outFile": str(mp4)}), 0)
        self.assertEqual([s["codec_name"] for s in probe(mp4)], ["h264", "aac"])
        missing = self.dir / "none.mp4"
        self.assertLess(h.call("ts2Mp4", {"inFile": str(self.dir / "missing.ts"), "outFile": str(missing)}), 0)
        self.assertFalse(missing.exists())
        self.assertEqual(h.finish(), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
