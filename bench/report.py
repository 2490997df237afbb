"""Runs the benchmarks listed in <build>/bench/benchmarks.tsv and prints ratios to their anchors."""
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run_one(build, name, kind, net, anchor, cmd):
    env = dict(os.environ)
    env.update(
        NIMBRA_TOPOLOGY=os.path.join(ROOT, "tools/netns/topology.sh"),
        NIMBRA_IMPAIR=os.path.join(build, "tools/impair/impair"),
        NIMBRA_NETPROBE=os.path.join(build, "tools/probe/netprobe"),
    )
    if kind == "gbench":
        cmd = cmd + ["--benchmark_format=json"]
    if net == "1":
        cmd = [os.path.join(ROOT, "scripts/in-netns")] + cmd
    # As the tests: own PID namespace, a private empty HOME, no display or bus of the user's.
    cmd = [os.path.join(ROOT, "scripts/in-test-env")] + cmd
    proc = subprocess.run(cmd, env=env, capture_output=True, text=True)
    if proc.returncode != 0:
        raise RuntimeError(f"exit {proc.returncode}\n{proc.stdout[-2000:]}{proc.stderr[-2000:]}")
    results = []  # (case, value, unit, better, anchor)
    if kind == "gbench":
        for b in json.loads(proc.stdout)["benchmarks"]:
            if b.get("run_type", "iteration") != "iteration":
                continue
            if "bytes_per_second" in b:
                results.append((b["name"], b["bytes_per_second"] / 1e6, "MB/s", "higher", anchor))
            elif "items_per_second" in b:
                results.append((b["name"], b["items_per_second"], "items/s", "higher", anchor))
            else:
                results.append((b["name"], b["real_time"], b["time_unit"], "lower", anchor))
    else:
        for line in proc.stdout.splitlines():
            m = re.match(r"result\s+(\S+)\s+(\S+)\s+(\S+)\s+(higher|lower)\s+(\S+)\s*$", line)
            if m:
                results.append((m[1], float(m[2]), m[3], m[4], m[5]))
    if not results:
        raise RuntimeError("printed no results\n" + proc.stdout[-2000:] + proc.stderr[-2000:])
    return results


def main():
    build = os.path.abspath(sys.argv[1])
    wanted = set(sys.argv[2:])
    manifest = os.path.join(build, "bench/benchmarks.tsv")
    entries = [l.rstrip("\n").split("\t") for l in open(manifest) if l.strip()]
    failed = 0
    print(f"{'benchmark':<22} {'case':<28} {'value':>14}  ratio to anchor")
    for name, kind, net, anchor, *cmd in entries:
        if wanted and name not in wanted:
            continue
        try:
            results = run_one(build, name, kind, net, anchor, cmd)
        except (RuntimeError, OSError, ValueError, KeyError) as e:
            print(f"{name:<22} FAILED: {e}")
            failed += 1
            continue
        values = {case: value for case, value, *_ in results}
        for case, value, unit, better, anc in results:
            if case == anc:
                ratio = "1.00 (anchor)"
            elif anc in values and values[anc]:
                ratio = f"{value / values[anc]:.2f} x {anc} ({better} is better)"
            else:
                ratio = f"anchor {anc} missing"
                failed += 1
            print(f"{name:<22} {case:<28} {value:>9.3f} {unit:<7} {ratio}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
