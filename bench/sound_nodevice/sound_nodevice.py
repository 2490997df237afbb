#!/usr/bin/env python3
"""CPU of four live cameras with sound on a machine without a sound device.

The real plug-in in the host harness plays four camera simulators (rendezvous and cameras on
loopback, in the benchmark's own namespaces, under a virtual display), sound on: two with AAC, two
with G.711A, their pictures at the simulator's own small size and rate, so that the sound's share
shows. Measured: the
harness process's CPU time per second of wall time over a window of live play, in two cases
alternated three times (the median of each is reported):
  dummy:    SDL_AUDIODRIVER=dummy, a device that starts and plays nothing (the anchor)
  nodevice: SDL's own driver list with nothing to play on: no sound card (an empty /dev/snd in
            this mount namespace when the machine has one), no sound server reachable.
Both with a session bus of the benchmark's own, as on a desktop. With strace at hand, how often a
second the process then looks for a sound card (once per try to start SDL's audio) is counted
too, in a window of its own after the CPU's.
Usage: sound_nodevice.py HARNESS PLUGIN RENDEZVOUS CAMERA   (run under scripts/in-netns)
Environment: NIMBRA_SOUND_SECONDS (window, default 15)."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "plugin" / "tests"))
from camera_e2e_test import CAMERA, KEY, RENDEZVOUS, SERVERS, Harness, Lines  # noqa: E402

SECONDS = float(os.environ.get("NIMBRA_SOUND_SECONDS", "15"))
CAMERAS = {"SND-1": [], "SND-2": [], "SND-3": ["--audio", "g711a"], "SND-4": ["--audio", "g711a"]}
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def no_sound_device_env():
    env = dict(os.environ)
    env.pop("SDL_AUDIODRIVER", None)
    # No sound server to reach, and ALSA's default card one that does not exist.
    env.update(PULSE_SERVER="unix:/nonexistent/pulse", PIPEWIRE_REMOTE="nimbra-none", ALSA_CARD="nimbra-none",
               XDG_RUNTIME_DIR=env.get("NIMBRA_TEST_TMP", "/tmp"))
    return env


def card_probes_per_second(pid, workdir, seconds=5):
    """How often a second the process looks for a sound card (ALSA, which SDL tries at every start
    of its audio, opens /dev/snd/controlC0 first), counted with strace after the CPU window (it
    slows the process); None without strace."""
    if not shutil.which("strace"):
        return None
    out = workdir / "opens.txt"
    subprocess.run(["timeout", "-s", "INT", str(seconds), "strace", "-f", "-qq", "-e", "trace=openat", "-e",
                    "signal=none", "-o", str(out), "-p", str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return sum(1 for line in out.read_text().splitlines() if '"/dev/snd/controlC0"' in line) / seconds


def play_window(workdir, env):
    """CPU seconds per wall second of the harness while four cameras play with sound."""
    saved = dict(os.environ)
    os.environ.clear()
    os.environ.update(env)
    try:
        h = Harness(workdir)
    finally:
        os.environ.clear()
        os.environ.update(saved)
    try:
        h.command(listen="nimbra_msg_callback")
        h.command(listen="nimbra_av_callback")
        assert h.call("APP_init", {"bAutoReconnect": True, "nEncryMethodOfMsg": True, "nEncryMethodOfAV": False}) == 0
        for device in CAMERAS:
            assert h.call("APP_connect", {"deviceId": device, "stunServers": SERVERS, "accessKey": KEY,
                                          "localIp": ""}) == 0
        for device in CAMERAS:
            h.wait_event("nimbra_msg_callback", {"pSN": device, "pMsg": "10"})
            assert h.call("preparePlay", {"deviceId": device}) > 0
            assert h.call("startVideo", {"deviceId": device, "quality": 1, "isMute": 0}) is None
        for device in CAMERAS:  # sound arrives from every camera
            h.wait_event("nimbra_av_callback", {"pSN": device, "avType": 0})
        cpu0, t0 = cpu_seconds(h.proc.pid), time.monotonic()
        time.sleep(SECONDS)
        cpu1, t1 = cpu_seconds(h.proc.pid), time.monotonic()
        probes = card_probes_per_second(h.proc.pid, workdir)
        h.call("destroyPlay", {"deviceId": ""})
        return (cpu1 - cpu0) / (t1 - t0), probes
    finally:
        if h.proc.poll() is None:
            h.finish()


def main():
    if Path("/dev/snd").is_dir():  # this mount namespace is the benchmark's own
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1k", "nimbra-nosnd", "/dev/snd"], check=True)
    with tempfile.TemporaryDirectory(dir=os.environ.get("NIMBRA_TEST_TMP")) as tmp:
        work = Path(tmp)
        (work / "key.txt").write_text(KEY)
        procs = [subprocess.Popen([RENDEZVOUS, *sum((["--bind", a] for a in SERVERS.split(",")), [])],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
        try:
            for device, args in CAMERAS.items():
                p = subprocess.Popen([CAMERA, "--servers", SERVERS, "--camera", "--key-file", str(work / "key.txt"),
                                      "--id", device, *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                procs.append(p)
                assert Lines(p.stdout).wait_for(lambda l: l.startswith("listening"), 60), "camera did not log in"
            # A desktop's session bus, which SDL's audio looks for.
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    f"--address=unix:path={work / 'bus'}", "--print-address=1"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            procs.append(bus)
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
            dummy = dict(os.environ, SDL_AUDIODRIVER="dummy")
            cases = {"dummy": [], "nodevice": []}
            probes = {"dummy": [], "nodevice": []}
            for _ in range(3):
                for name, env in (("dummy", dummy), ("nodevice", no_sound_device_env())):
                    cpu, probe = play_window(work, env)
                    cases[name].append(cpu)
                    probes[name].append(probe)
                    print(f"{name}: {cpu:.3f} CPU s/s, sound-card probes {probe} a second", flush=True)
        finally:
            for p in procs:
                p.terminate()
            for p in procs:
                p.wait(timeout=10)
    dummy, nodevice = statistics.median(cases["dummy"]), statistics.median(cases["nodevice"])
    print(f"four cameras with sound, CPU seconds per second (median of 3): dummy driver {dummy:.3f}, "
          f"no sound device {nodevice:.3f}, ratio {nodevice / dummy:.2f}")
    if None not in probes["nodevice"]:
        print(f"sound-card probes a second (median): dummy driver {statistics.median(probes['dummy']):.1f}, "
              f"no sound device {statistics.median(probes['nodevice']):.1f}")
    print(f"result sound_dummy_cpu {dummy * 100:.1f} %cpu lower sound_dummy_cpu")
    print(f"result sound_nodevice_cpu {nodevice * 100:.1f} %cpu lower sound_dummy_cpu")


if __name__ == "__main__":
    main()
