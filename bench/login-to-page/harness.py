#!/usr/bin/env python3
"""Login benchmarks of the client against a bare program, in the same run, on the local service.

harness.py time|memory SERVICE OURS BARE RUNS
  time:   from the login press to the first page's load end with the service headers (the client's
          prescribed one-second wait before that page is subtracted by the program itself)
  memory: proportional set size summed over the process tree, logged in and showing the home page
Prints the raw figures and ends with "bench NAME: ratio R (limit 1.2)". In time mode it also runs the
bare program with the client's two page loads (plain, then with the headers) and prints that ratio.
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

mode, service, ours, bare, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
name = "login-to-page" if mode == "time" else "login-memory"


def children(pid):
    found, parents = [pid], {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    for p in found:
        found += [c for c, parent in parents.items() if parent == p and c not in found]
    return found


def pss_mib(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024.0


def one_run(program, base, extra=None):
    home = tempfile.mkdtemp()
    os.mkdir(os.path.join(home, "run"), 0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), TUVO_BENCH_BASE=base, TUVO_BENCH_MODE=mode)
    env.update(extra or {})
    process = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    figure = None
    try:
        deadline = time.monotonic() + 120
        for line in process.stdout:
            if mode == "time" and line.startswith("login-to-page "):
                figure = float(line.split()[1])
                break
            if mode == "memory" and line.strip() == "ready":
                time.sleep(4)
                figure = pss_mib(children(process.pid))
                break
            if time.monotonic() > deadline:
                break
        if figure is None:
            raise SystemExit("bench %s: no figure from %s" % (name, program))
    finally:
        tree = children(process.pid)
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        for pid in tree[1:]:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        subprocess.run(["rm", "-rf", home])
    return figure


local = subprocess.Popen([service, "--port", "0", "--quiet"], stdout=subprocess.PIPE, text=True)
try:
    base = local.stdout.readline().split()[-1]
    # "bare, two loads" does the page loads as the client must (plainly, then with the headers);
    # it is printed for comparison, the ratio is against the bare program's single load.
    kinds = ("ours", "bare") + (("bare, two loads",) if mode == "time" else ())
    figures = {who: [] for who in kinds}
    programs = {"ours": (ours, None), "bare": (bare, None), "bare, two loads": (bare, {"TUVO_BENCH_PLAIN_FIRST": "1"})}
    one_run(bare, base)  # warm the file cache for both
    one_run(ours, base)
    for _ in range(runs):
        for who in kinds:
            figures[who].append(one_run(programs[who][0], base, programs[who][1]))
finally:
    local.terminate()
    local.wait()

unit = "ms" if mode == "time" else "MiB"
for who in kinds:
    values = figures[who]
    print("%s: median %.1f %s, min %.1f, max %.1f (runs: %s)" % (
        who, statistics.median(values), unit, min(values), max(values), ", ".join("%.1f" % v for v in values)))
ratio = statistics.median(figures["ours"]) / statistics.median(figures["bare"])
if "bare, two loads" in figures:
    print("ours against bare, two loads: ratio %.3f" % (
        statistics.median(figures["ours"]) / statistics.median(figures["bare, two loads"])))
print("bench %s: ratio %.3f (limit 1.2)" % (name, ratio))
