#!/usr/bin/env python3
"""Login benchmarks of the client, in one run, alternating, on the local service, each run with a
fresh home.

harness.py time SERVICE OURS BARE RUNS
  From the login press to the first page's load end with the service headers (the client's
  prescribed one-second wait before that page is subtracted by the program itself), against the bare
  program doing the same login and token POSTs and the same two page loads the client must make
  (plainly, then with the headers): the headline, limit 1.00. A second row: against the bare
  program's single load with the headers.
harness.py memory SERVICE OURS BARE RUNS
  Proportional set size summed over the process tree: ours logged in, showing the start page with a
  sound playing, against falkon (Debian's Qt WebEngine browser) showing the same page; limit 1.05.
Prints every side's median, min and max and ends with "bench NAME: ratio R (limit L)"; exits 1
when the goal is not met.
"""
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import benchlib  # noqa: E402

mode, service, ours, bare, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
name = "login-to-page" if mode == "time" else "login-memory"
LIMITS = {"login-to-page": 1.00, "login-memory": 1.05}
IDLE_S = 4
START_PAGE = "/pc/sound/index?page=1"

if mode == "memory":
    benchlib.ensure_debian(["falkon"])


class Service:
    """The local service; in memory mode it names every request on its error output, which tells
    when a browser has fetched the page's script."""

    def __init__(self):
        quiet = ["--quiet"] if mode == "time" else []
        self.process = subprocess.Popen([service, "--port", "0"] + quiet, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.base = self.process.stdout.readline().split()[-1]
        self.lock = threading.Condition()
        self.paths = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            parts = line.split()
            if len(parts) == 2:
                with self.lock:
                    self.paths.append(parts[1])
                    self.lock.notify_all()

    def mark(self):
        with self.lock:
            return len(self.paths)

    def wait_for(self, path, since, timeout_s):
        deadline = time.monotonic() + timeout_s
        with self.lock:
            while path not in self.paths[since:]:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.lock.wait(left)
        return True

    def close(self):
        self.process.terminate()
        self.process.wait()


def client_run(program, extra):
    home = benchlib.FreshHome()
    env = {"TUVO_BENCH_BASE": local.base, "TUVO_BENCH_MODE": mode}
    env.update(extra)
    process = benchlib.start([program], home, env, stdout=subprocess.PIPE)
    figure = None
    try:
        deadline = time.monotonic() + 120
        for line in process.stdout:
            if mode == "time" and line.startswith("login-to-page "):
                figure = float(line.split()[1])
                break
            if mode == "memory" and line.strip() == "ready":
                time.sleep(IDLE_S)
                figure = benchlib.pss_mib(benchlib.process_tree(process.pid))
                break
            if time.monotonic() > deadline:
                break
        if figure is None:
            raise SystemExit("bench %s: no figure from %s" % (name, program))
    finally:
        benchlib.stop(process, 30)
        home.remove()
    return figure


def falkon_run():
    home = benchlib.FreshHome()
    since = local.mark()
    process = benchlib.start(["falkon", local.base + START_PAGE], home)
    try:
        if not local.wait_for("/demo-site/site.js", since, 120):
            raise SystemExit("bench %s: falkon never fetched the page" % name)
        time.sleep(IDLE_S)
        figure = benchlib.pss_mib(benchlib.process_tree(process.pid))
    finally:
        benchlib.stop(process, 30)
        home.remove()
    return figure


RUNNERS = {
    "ours": lambda: client_run(ours, {}),
    "bare, two loads": lambda: client_run(bare, {"TUVO_BENCH_PLAIN_FIRST": "1"}),
    "bare, one load": lambda: client_run(bare, {}),
    "falkon": falkon_run,
}

local = Service()
try:
    kinds = ("ours", "bare, two loads", "bare, one load") if mode == "time" else ("ours", "falkon")
    figures = benchlib.alternate(kinds, runs, lambda kind: RUNNERS[kind]())
finally:
    local.close()

unit = "ms" if mode == "time" else "MiB"
for kind in kinds:
    benchlib.show(kind, figures[kind], unit)
med = {kind: statistics.median(figures[kind]) for kind in kinds}
if mode == "time":
    print("ours / bare, one load: ratio %.3f" % (med["ours"] / med["bare, one load"]))
    baseline = "bare, two loads"
else:
    baseline = "falkon"
sys.exit(0 if benchlib.ratio_line(name, med["ours"] / med[baseline], LIMITS[name]) else 1)
