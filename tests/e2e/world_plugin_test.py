#!/usr/bin/env python3
"""The demo world through the real plug-in, as the client drives it: nimbra_host_harness loads the
plug-in in the client's namespace, connects every simulated camera of the world with the plug-in's
own connect ("APP_connect"), checks that each reaches state 10 with the mode of its site, then plays
all of them at once and checks that each texture shows its camera's colour.

usage: world_plugin_test.py HARNESS PLUGIN FIXTURE   (WORLD_CAMERAS and WORLD_KEYS from the world)"""
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

# The harness's PNG reader, shared by the tests that drive it (no bytecode left in the tree).
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "host" / "harness"))
from harness_png import read_png  # noqa: E402

HARNESS, PLUGIN, FIXTURE = sys.argv[1:4]
TOLERANCE = 24  # per colour channel, after compression, decoding and the renderer's conversion


def fail(text):
    print("FAIL:", text, file=sys.stderr)
    sys.exit(1)


class Harness:
    """One harness process; every command waits for its answer; events are kept in order."""

    def __init__(self, workdir):
        self.proc = subprocess.Popen([HARNESS, "--plugin", PLUGIN], cwd=workdir, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._pump, args=(self.proc.stdout, self.lines), daemon=True).start()
        threading.Thread(target=lambda: self.stderr.extend(self.proc.stderr), daemon=True).start()
        self.events = []
        self.next_id = 0
        first = self._line(10)
        if first != {"ready": True}:
            fail(f"harness did not start: {first}")

    @staticmethod
    def _pump(stream, lines):
        for line in stream:
            lines.put(line)
        lines.put(None)

    def _line(self, timeout):
        try:
            line = self.lines.get(timeout=max(0.01, timeout))
        except queue.Empty:
            return None
        return None if line is None else json.loads(line)

    def command(self, timeout=30, **fields):
        self.next_id += 1
        fields["id"] = self.next_id
        self.proc.stdin.write(json.dumps(fields) + "\n")
        self.proc.stdin.flush()
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = self._line(end - time.monotonic())
            if value is None:
                break
            if "event" in value:
                self.events.append((value["event"], value.get("value")))
            if value.get("id") == self.next_id:
                return value
        fail(f"no answer to {fields}; the plug-in said:\n{''.join(self.stderr[-30:])}")

    def call(self, method, args):
        answer = self.command(method=method, args=args, wait=True)
        if "result" not in answer:
            fail(f"{method}: {answer}")
        return answer["result"]

    def _drain(self):
        while True:
            try:
                line = self.lines.get_nowait()
            except queue.Empty:
                return
            if line is not None:
                value = json.loads(line)
                if "event" in value:
                    self.events.append((value["event"], value.get("value")))

    def wait_event(self, channel, match, timeout_s=40):
        """The first event of the channel with these members, already received or still to come.
        The harness matches only events after its waitEvent, so it is asked for short spans and the
        events that came in between are looked at each time."""
        end = time.monotonic() + timeout_s
        while time.monotonic() < end:
            self._drain()
            for c, v in self.events:
                if c == channel and isinstance(v, dict) and all(v.get(k) == w for k, w in match.items()):
                    return v
            self.command(timeout=15, waitEvent=channel, match=match, timeoutMs=500)
        fail(f"no {match} on {channel}; events: {self.events}")

    def finish(self):
        self.proc.stdin.write(json.dumps({"quit": True}) + "\n")
        self.proc.stdin.close()
        return self.proc.wait(timeout=30)


def main():
    servers = {}
    for account in json.loads(Path(FIXTURE).read_text())["accounts"]:
        for d in account["devices"]:
            servers[d["deviceId"]] = d["stunServers"]
    cameras = []
    for line in os.environ["WORLD_CAMERAS"].splitlines():
        if line.strip():
            cam_id, site, colour = line.split()[:3]
            key = (Path(os.environ["WORLD_KEYS"]) / cam_id).read_text()
            cameras.append((cam_id, site, int(colour, 16), key))

    work = Path(tempfile.mkdtemp(dir=os.environ.get("NIMBRA_TEST_TMP")))
    h = Harness(work)
    h.command(listen="nimbra_msg_callback")
    if h.call("APP_init", {"bAutoReconnect": True, "nEncryMethodOfMsg": True, "nEncryMethodOfAV": False}) != 0:
        fail("APP_init")
    for cam_id, _, _, key in cameras:
        if h.call("APP_connect", {"deviceId": cam_id, "stunServers": servers[cam_id], "accessKey": key,
                                  "localIp": ""}) != 0:
            fail(f"APP_connect {cam_id}")
    for cam_id, site, _, _ in cameras:
        state = h.wait_event("nimbra_msg_callback", {"pSN": cam_id, "pMsg": "10"})
        want = "2" if site == "symmetric" else "1"
        if state.get("nConnMode") != want:
            fail(f"{cam_id} ({site}) connected in mode {state.get('nConnMode')}, not {want}")
        print(f"connected {cam_id} {site} mode {want}")

    # All of them playing at once, as on the quad screen and beyond.
    textures = {}
    for cam_id, _, _, _ in cameras:
        textures[cam_id] = h.call("preparePlay", {"deviceId": cam_id})
        h.call("startVideo", {"deviceId": cam_id, "quality": 2, "isMute": 1})
    for cam_id, _, rgb, _ in cameras:
        for _ in range(3):
            if "frame" not in h.command(waitFrame=textures[cam_id], timeoutMs=20000, timeout=40):
                fail(f"no pictures from {cam_id}")
        png = work / f"{cam_id}.png"
        if "result" not in h.command(png=textures[cam_id], path=str(png)):
            fail(f"no PNG of {cam_id}'s texture")
        width, height, rows = read_png(png)
        r, g, b = rows[height // 2][4 * (width // 2):4 * (width // 2) + 3]
        want = ((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255)
        print(f"texture {cam_id} {width}x{height} centre {r:02X}{g:02X}{b:02X} (camera {rgb:06X})")
        if any(abs(a - e) > TOLERANCE for a, e in zip((r, g, b), want)):
            fail(f"{cam_id}'s texture shows {r:02X}{g:02X}{b:02X}, its camera sends {rgb:06X}")

    h.call("stopVideo", {"deviceId": ""})
    h.call("destroyPlay", {"deviceId": ""})
    for cam_id, _, _, _ in cameras:
        h.call("APP_disconnect", {"deviceId": cam_id})
    if h.finish() != 0:
        fail("harness exit status")
    print("world through the plug-in: ok")


main()
