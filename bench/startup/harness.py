#!/usr/bin/env python3
"""Start-up benchmarks of the program against the bare Qt WebEngine program, in the same run.

harness.py time|memory OURS BARE RUNS
  time:   process start to the first page's load end (the page reports its load to this server)
  memory: proportional set size summed over the process tree, idle with that page
Prints the raw figures and ends with "bench NAME: ratio R (limit L)".
"""
import http.server
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

mode, ours, bare, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
PAGE = b"""<!doctype html><html><head><title>start page</title></head><body><h1>start page</h1>
<script>window.addEventListener('load', function () { fetch('/loaded'); });</script></body></html>"""
loaded = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = PAGE if self.path == "/page.html" else b"ok"
        if self.path == "/loaded":
            loaded.set()
        self.send_response(200)
        self.send_header("Content-Type", "text/html" if self.path == "/page.html" else "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
url = "http://127.0.0.1:%d/page.html" % server.server_address[1]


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


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def one_run(command):
    home = tempfile.mkdtemp()
    os.mkdir(os.path.join(home, "run"), 0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"))
    loaded.clear()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not loaded.wait(90):
            raise SystemExit("bench: the page never loaded: %s" % command)
        figure = (time.monotonic() - start) * 1000.0
        tree = children(process.pid)
        if mode == "memory":
            time.sleep(4)
            tree = children(process.pid)
            figure = pss_kib(tree) / 1024.0
    finally:
        tree = children(process.pid)
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(20)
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


figures = {"ours": [], "bare": []}
commands = {"ours": [ours, "--use-views", "--url=" + url], "bare": [bare, "--url=" + url]}
one_run(commands["bare"])  # warm the file cache for both
one_run(commands["ours"])
for _ in range(runs):
    for name in ("ours", "bare"):
        figures[name].append(one_run(commands[name]))
server.shutdown()

unit = "ms" if mode == "time" else "MiB"
for name in ("ours", "bare"):
    values = figures[name]
    print("%s: median %.1f %s, min %.1f, max %.1f (runs: %s)" % (
        name, statistics.median(values), unit, min(values), max(values), ", ".join("%.1f" % v for v in values)))
ratio = statistics.median(figures["ours"]) / statistics.median(figures["bare"])
name = "startup" if mode == "time" else "startup-memory"
limit = 1.10 if mode == "time" else 1.05
print("bench %s: ratio %.3f (limit %.2f)" % (name, ratio, limit))
