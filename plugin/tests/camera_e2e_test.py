#!/usr/bin/env python3
"""The plug-in end to end: nimbra_host_harness drives the real plug-in, device connection and P2P
libraries against the rendezvous and camera simulators, inside the test's own network namespace
and under a virtual display. What the camera received is read back from its JSON log."""
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

# The harness's PNG reader, shared by the tests that drive it (no bytecode left in the tree).
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "host" / "harness"))
from harness_png import read_png  # noqa: E402

HARNESS, PLUGIN, RENDEZVOUS, CAMERA = sys.argv[1:5]
SERVERS = "127.0.0.1,127.0.0.2,127.0.0.3"
KEY = "k3y-Of-The-Camera-9f2"


class Lines:
    """Reads a process's output lines on a thread of its own."""

    def __init__(self, stream, keep=None):
        self.queue = queue.Queue()
        self.all = []
        self.keep = keep

        def pump():
            for line in stream:
                self.all.append(line)
                self.queue.put(line)
            self.queue.put(None)
        threading.Thread(target=pump, daemon=True).start()

    def wait_for(self, predicate, timeout=None):
        """The first line that matches; None once the stream has ended or, with a timeout, after
        that many seconds. Without one it waits as long as the process writes (the test's own
        time-out ends a hang), for a step whose time is only the machine's load."""
        end = None if timeout is None else time.monotonic() + timeout
        while end is None or time.monotonic() < end:
            try:
                line = self.queue.get(timeout=None if end is None else max(0.01, end - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            if predicate(line):
                return line
        return None


class Harness:
    """One harness process: every command waits for its answer; events are collected in order."""

    def __init__(self, workdir, *extra):
        self.proc = subprocess.Popen([HARNESS, "--plugin", PLUGIN, *extra], cwd=workdir, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.out = Lines(self.proc.stdout)
        self.err = Lines(self.proc.stderr)
        self.events = []
        self.next_id = 0
        # Loading the plug-in loads the GL driver: on a loaded machine that alone can take seconds.
        ready = self.out.wait_for(lambda l: True, 120)
        assert json.loads(ready) == {"ready": True}, ready

    def command(self, timeout=30, **fields):
        self.next_id += 1
        fields["id"] = self.next_id
        self.proc.stdin.write(json.dumps(fields) + "\n")
        self.proc.stdin.flush()
        end = time.monotonic() + timeout
        while True:
            line = self.out.wait_for(lambda l: True, end - time.monotonic())
            assert line is not None, f"no answer to {fields}\n{self.stacks()}\n{''.join(self.err.all[-60:])}"
            value = json.loads(line)
            if "event" in value:
                self.events.append((value["event"], value.get("value")))
            if value.get("id") == self.next_id:
                return value

    def stacks(self):
        """Every thread's stack of the harness, for a command that got no answer (when gdb is here)."""
        if not shutil.which("gdb") or self.proc.poll() is not None:
            return "(no stacks: no gdb, or the harness has ended)"
        try:
            return subprocess.run(["gdb", "-p", str(self.proc.pid), "-batch", "-ex", "thread apply all bt"],
                                  capture_output=True, text=True, timeout=120).stdout[-30000:]
        except subprocess.TimeoutExpired:
            return "(gdb did not finish)"

    def call(self, method, args=None, **extra):
        answer = self.command(method=method, args=args if args is not None else {}, wait=True, **extra)
        assert "result" in answer, answer
        return answer["result"]

    def wait_event(self, channel, match, timeout_ms=20000):
        """The first event of the channel with these members, already received or still to come."""
        for c, v in self.events:
            if c == channel and isinstance(v, dict) and all(v.get(k) == w for k, w in match.items()):
                return v
        # "seen": the event may have reached the harness after the last answer this side read.
        answer = self.command(timeout=timeout_ms / 1000 + 10, waitEvent=channel, match=match, timeoutMs=timeout_ms,
                              seen=True)
        assert answer.get("matched") == channel, f"no {match} on {channel}: {answer}"
        return answer["value"]

    def messages(self, device):
        return [v for (c, v) in self.events if c == "nimbra_msg_callback" and v.get("pSN") == device]

    def finish(self):
        self.proc.stdin.write(json.dumps({"quit": True}) + "\n")
        self.proc.stdin.flush()
        self.proc.stdin.close()
        return self.proc.wait(timeout=30)


class CameraEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(dir=os.environ.get("NIMBRA_TEST_TMP"))
        cls.dir = Path(cls.tmp.name)
        key_file = cls.dir / "key.txt"
        key_file.write_text(KEY)
        cls.procs = []
        binds = sum((["--bind", a] for a in SERVERS.split(",")), [])
        cls.procs.append(subprocess.Popen([RENDEZVOUS, *binds], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        cls.cam_log = cls.dir / "cam.jsonl"
        cls.bad_log = cls.dir / "bad.jsonl"
        cameras = [
            ["--id", "CAM-OK", "--log", str(cls.cam_log), "--fps", "10", "--scale", "1"],
            ["--id", "CAM-BAD", "--log", str(cls.bad_log), "--reject-token"],
        ]
        for args in cameras:
            proc = subprocess.Popen([CAMERA, "--servers", SERVERS, "--camera", "--key-file", str(key_file), *args],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            cls.procs.append(proc)
            seen = Lines(proc.stdout).wait_for(lambda l: l.startswith("listening"))
            assert seen, "camera simulator did not log in"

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

    def commands(self, log, since=0):
        """Commands the camera received (its JSON log), after the first `since` of them."""
        entries = [json.loads(l) for l in log.read_text().splitlines() if l.strip()]
        return [e for e in entries if "type" in e][since:]

    def wait_commands(self, log, since, count, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            got = self.commands(log, since)
            if len(got) >= count:
                return got
            time.sleep(0.02)
        self.fail(f"camera received {self.commands(log, since)} after {since}, wanted {count}")

    def connect(self, h, device, **extra):
        args = {"deviceId": device, "stunServers": SERVERS, "accessKey": KEY, "localIp": ""}
        args.update(extra)
        self.assertEqual(h.call("APP_connect", args), 0)

    def test_connect_commands_texture_and_states(self):
        h = Harness(self.dir)
        h.command(listen="nimbra_msg_callback")
        h.command(listen="nimbra_av_callback")
        self.assertEqual(h.call("APP_init", {"bAutoReconnect": True, "nEncryMethodOfMsg": True,
                                             "nEncryMethodOfAV": False}), 0)
        self.assertEqual(h.call("APP_getAPIVersion"), "P2P_SDK_VERSION: 16781312")
        # Servers that never answer: the attempt runs out while the rest goes on.
        self.assertEqual(h.call("APP_connect", {"deviceId": "CAM-SILENT", "stunServers": "127.0.0.9",
                                                "accessKey": KEY}), 0)

        self.connect(h, "CAM-OK")
        h.wait_event("nimbra_msg_callback", {"pSN": "CAM-OK", "pMsg": "10"})
        states = [(m["pMsg"], m["nConnMode"]) for m in h.messages("CAM-OK")]
        self.assertEqual(states, [("1", "0"), ("10", "1")], "connecting, then connected direct")
        self.assertEqual(h.messages("CAM-OK")[0]["nMsgType"], 153)

        # Commands and their payload bytes as the camera received them.
        base = len(self.commands(self.cam_log))
        # Methods that answer the library's result get the framed command's size (48-byte head and
        # payload) when it went out.
        steps = [
            ("startVideo", {"deviceId": "CAM-OK"}, None, [(0x100, "0100000000"), (0x104, "")]),
            ("stopVideo", {"deviceId": ""}, 1, [(0x102, ""), (0x106, "")]),
            ("startVideo", {"deviceId": "CAM-OK", "quality": 3, "isMute": 1}, None, [(0x100, "0300000000")]),
            ("ptzControl", {"deviceId": "CAM-OK", "cmd": 3, "bOneStep": False}, 64, [(0x110, "0301" + "00" * 14)]),
            ("ptzControl", {"deviceId": "CAM-OK"}, 64, [(0x110, "00" * 16)]),
            ("changeQuality", {"deviceId": "CAM-OK", "quality": 4}, 53, [(0x10E, "0400000000")]),
            ("changeFocus", {"deviceId": "CAM-OK", "focus": 1}, 53, [(0x114, "0100000000")]),
            ("sendEmptyCommand", {"deviceId": "CAM-OK", "msgType": 518}, 48, [(518, "")]),
            ("stopAudio", {"deviceId": "CAM-OK"}, 48, [(0x106, "")]),
            ("startAudio", {"deviceId": "CAM-OK"}, 48, [(0x104, "")]),
            ("getFocus", {"deviceId": "CAM-OK"}, 48, [(0x116, "")]),
            # A camera that is not connected: the library's -204 as it stands, nothing sent.
            ("changeQuality", {"deviceId": "CAM-NONE"}, -204, []),
        ]
        for method, args, result, expected in steps:
            self.assertEqual(h.call(method, args), result, method)
            got = self.wait_commands(self.cam_log, base, len(expected))
            self.assertEqual([(c["type"], c.get("payload", "")) for c in got], expected, method)
            self.assertTrue(all(c["send_mode"] == 127 for c in got))
            base += len(expected)
        focus = h.wait_event("nimbra_msg_callback", {"pSN": "CAM-OK", "nMsgType": 279})
        self.assertEqual(focus, {"pSN": "CAM-OK", "nMsgType": 279, "pMsg": "1"})

        # Media announced while nobody prepared a player.
        h.wait_event("nimbra_av_callback", {"pSN": "CAM-OK", "avType": 1})
        h.wait_event("nimbra_av_callback", {"pSN": "CAM-OK", "avType": 0})
        self.assertEqual(h.call("stopVideo", {"deviceId": "CAM-OK"}), 1)

        texture = h.call("preparePlay", {"deviceId": "CAM-OK"})
        self.assertGreater(texture, 0)
        self.assertIsNone(h.call("startVideo", {"deviceId": "CAM-OK", "quality": 1, "isMute": 1}))
        for _ in range(3):  # a few pictures in, the texture shows the camera's moving gradient
            self.assertIn("frame", h.command(waitFrame=texture, timeoutMs=20000, timeout=40))
        png = self.dir / "live.png"
        self.assertIn("result", h.command(png=texture, path=str(png)))
        width, height, rows = read_png(png)
        self.assertEqual((width, height), (1280, 720))
        self.check_gradient(rows)

        # A rejected token, and servers that never answer.
        self.connect(h, "CAM-BAD")
        h.wait_event("nimbra_msg_callback", {"pSN": "CAM-BAD", "pMsg": "2"})
        h.wait_event("nimbra_msg_callback", {"pSN": "CAM-SILENT", "pMsg": "5"}, timeout_ms=30000)

        self.assertEqual(h.call("destroyPlay", {"deviceId": ""}), 1)
        self.assertEqual(h.call("APP_disconnect", {"deviceId": "CAM-OK"}), 0)
        h.wait_event("nimbra_msg_callback", {"pSN": "CAM-OK", "pMsg": "6", "nConnMode": "0"})
        self.assertEqual(h.finish(), 0)

        # The access key is in no log and no output.
        plugin_log = (self.dir / "r_log_file.log").read_text(errors="replace")
        self.assertIn("APP_connect:CAM-OK, " + SERVERS, plugin_log)
        for text in (plugin_log, "".join(h.out.all), "".join(h.err.all)):
            self.assertNotIn(KEY, text)

    def check_gradient(self, rows):
        """The simulator draws a gradient that brightens to the right and downwards: most steps of
        64 pixels in either direction are brighter, and the picture is neither blank nor noise."""
        def grey(x, y):
            r, g, b = rows[y][4 * x:4 * x + 3]
            return r + g + b
        right = sorted(grey(x + 64, y) - grey(x, y) for y in range(40, 680, 40) for x in range(40, 1180, 40))
        down = sorted(grey(x, y + 64) - grey(x, y) for y in range(40, 620, 40) for x in range(40, 1240, 40))
        self.assertGreater(right[len(right) // 2], 30, "brighter to the right")
        self.assertGreater(down[len(down) // 2], 30, "brighter downwards")
        levels = {grey(x, y) for y in range(0, 720, 9) for x in range(0, 1280, 9)}
        self.assertGreater(len(levels), 100, "a picture, not a blank texture")

    def test_exit_without_uninit_does_not_abort(self):
        # A host that plays a camera and exits without any clean-up call: static destructors run
        # while the plug-in's workers are still going. (The library is not initialised here: its
        # own exit behaviour is the device connection library's business.)
        h = Harness(self.dir, "--exit")
        h.command(listen="nimbra_msg_callback")
        h.command(listen="nimbra_av_callback")
        texture = h.call("preparePlay", {"deviceId": "CAM-EXIT"})
        self.assertGreater(texture, 0)
        self.assertIsNone(h.call("startVideo", {"deviceId": "CAM-EXIT", "isMute": 0}))
        self.assertIsNone(h.call("nimbraLog", {"msg": "leaving"}))
        self.assertEqual(h.finish(), 0, "".join(h.err.all[-20:]))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
