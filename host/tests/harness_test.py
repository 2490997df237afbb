#!/usr/bin/env python3
"""The headless harness end to end: JSON lines in, answers, events and PNG files out."""
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

# The harness's PNG reader, shared by the tests that drive it (no bytecode left in the tree).
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "host" / "harness"))
from harness_png import read_png  # noqa: E402

HARNESS, TEST_PLUGIN, REAL_PLUGIN = sys.argv[1:4]


def run(plugin, commands, *extra, timeout=30):
    text = "".join((c if isinstance(c, str) else json.dumps(c)) + "\n" for c in commands)
    proc = subprocess.run([HARNESS, "--plugin", plugin, *extra], input=text, capture_output=True,
                          text=True, timeout=timeout)
    lines = [json.loads(line) for line in proc.stdout.splitlines()]
    return proc, lines


def by_id(lines):
    return {line["id"]: line for line in lines if "id" in line}


class HarnessTest(unittest.TestCase):
    def test_calls_events_and_a_texture_as_png(self):
        with tempfile.TemporaryDirectory() as tmp:
            png = str(Path(tmp) / "frame.png")
            proc, lines = run(TEST_PLUGIN, [
                {"id": 1, "method": "echo", "channel": "host_test",
                 "args": {"deviceId": "C1", "n": [1, 2.5, {"$int64": 5}, {"$bytes": [1, 2]}, None, True]}},
                {"id": 2, "listen": "host_test_events"},
                {"id": 3, "method": "emit", "channel": "host_test", "args": 2, "wait": True},
                {"id": 4, "method": "makeTexture", "channel": "host_test", "args": {"width": 6, "height": 3},
                 "wait": True},
                {"id": 50, "method": "markFrameLater", "channel": "host_test", "args": {"id": 1, "ms": 100}},
                {"id": 5, "waitFrame": 1, "timeoutMs": 5000},
                {"id": 52, "method": "markFrame", "channel": "host_test", "args": 77},
                {"id": 6, "png": 1, "path": png},
                {"id": 7, "png": 99, "path": png},
                "not json",  # line 10
                {"id": 8, "method": "fail", "channel": "host_test", "args": "why"},
                {"id": 9, "method": "anything", "channel": "no_such_channel"},
                {"id": 53, "method": "emitLater", "channel": "host_test", "args": {"n": 3, "ms": 100}},
                {"id": 54, "waitEvent": "host_test_events", "match": {"n": 2}, "timeoutMs": 5000},
                {"id": 55, "waitEvent": "host_test_events", "timeoutMs": 100},
                {"id": 10, "cancel": "host_test_events"},
                {"id": 11, "method": "emit", "channel": "host_test", "args": 1, "wait": True},
            ])
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertEqual(lines[0], {"ready": True})
            answers = by_id(lines)
            self.assertEqual(answers[1]["result"],
                             {"deviceId": "C1", "n": [1, 2.5, 5, [1, 2], None, True]})
            events = [line["value"] for line in lines if line.get("event") == "host_test_events"]
            self.assertEqual(events, [0, 1, {"n": 0}, {"n": 1}, {"n": 2}])  # none after the cancel
            self.assertLess(lines.index({"event": "host_test_events", "value": 1}), lines.index(answers[3]))
            texture = answers[4]["result"]
            self.assertEqual(texture, 1)
            self.assertEqual(answers[5]["frame"], 1)
            self.assertEqual(answers[52]["result"], False)  # unknown texture
            self.assertEqual(answers[54]["value"], {"n": 2})
            # commands after a wait run only once it is over
            self.assertLess(lines.index(answers[54]), lines.index(answers[55]))
            self.assertEqual(answers[55]["error"]["code"], "timeout")
            self.assertEqual(answers[6]["result"], {"path": png, "width": 6, "height": 3})
            width, height, rows = read_png(png)
            self.assertEqual((width, height), (6, 3))
            self.assertEqual(rows[2][0:4], bytes([255, 255, 0, 255]))   # left edge green + red
            self.assertEqual(rows[2][4:8], bytes([255, 0, 0, 255]))     # left half red
            self.assertEqual(rows[0][20:24], bytes([0, 0, 255, 255]))   # right half blue
            self.assertEqual(answers[7]["error"]["code"], "no_picture")
            self.assertTrue(any(line.get("error", {}).get("code") == "bad_input" and line["line"] == 10
                                for line in lines))
            self.assertEqual(answers[8]["error"], {"code": "test_error", "message": "failed on request",
                                                   "details": "why"})
            self.assertEqual(answers[9], {"id": 9, "notImplemented": True})
            self.assertEqual(answers[10]["cancelled"], "host_test_events")

    def test_missing_plugin_is_reported_and_the_host_runs_on(self):
        proc, lines = run("/nonexistent/libnimbra_p2p_plugin.so",
                          [{"id": 1, "method": "APP_init", "args": {}}])
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertFalse(lines[0]["ready"])
        self.assertIn("/nonexistent/libnimbra_p2p_plugin.so", lines[0]["error"])
        self.assertEqual(by_id(lines)[1], {"id": 1, "notImplemented": True})

    def test_real_plugin_registers_its_channels(self):
        with tempfile.TemporaryDirectory() as tmp:
            proc = subprocess.run(
                [HARNESS, "--plugin", REAL_PLUGIN, "--sequential"], cwd=tmp, capture_output=True, text=True,
                timeout=30,
                input="\n".join(json.dumps(c) for c in [
                    {"id": 1, "listen": "nimbra_msg_callback"},
                    {"id": 2, "listen": "nimbra_av_callback"},
                    {"id": 3, "method": "nmbTest", "args": {}},
                ]) + "\n")
            lines = [json.loads(line) for line in proc.stdout.splitlines()]
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertEqual(lines[0], {"ready": True})
            answers = by_id(lines)
            self.assertEqual(answers[1]["listening"], "nimbra_msg_callback")
            self.assertEqual(answers[3], {"id": 3, "notImplemented": True})
            self.assertFalse(any("error" in line for line in lines), lines)
            # the plug-in's log goes to its file and to standard error, never into the JSON
            self.assertIn("GLFW", (Path(tmp) / "r_log_file.log").read_text())
            self.assertIn("GLFW", proc.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
