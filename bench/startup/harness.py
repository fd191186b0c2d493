#!/usr/bin/env python3
"""Start-up benchmarks of the program against real programs of its kind from Debian, in one run,
alternating (ours, then each baseline, round after round), each run with a fresh home.

harness.py time OURS BARE RUNS
  The headline: process start until the first window has painted (rows of the X screen changed):
  ours is the login window; vlc (Qt over libVLC, run as an unprivileged user: it refuses root),
  falkon (a Qt WebEngine browser) and strawberry (a Qt music player) their first windows.
  A second row keeps the older figure: ours with --use-views --url=PAGE against the bare Qt
  WebEngine program, process start to that page's load end.
harness.py memory OURS BARE RUNS
  Proportional set size summed over the process tree: ours idle at the login window against
  falkon idle at its first window.
Prints every side's median, min and max and ends with "bench NAME: ratio R (limit L)"; exits 1
when the goal is not met.
"""
import http.server
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import benchlib  # noqa: E402

mode, ours, bare, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
PAINT_TIMEOUT_S = 90
# A peer that paints nothing now and then (strawberry, once in a few runs here) is run again, up
# to this many times in all, instead of ending the benchmark; ours is not.
PEER_ATTEMPTS = 3
# Idle: long enough for ours to have made its hidden browser and for falkon's page to be in.
IDLE_S = 6
LIMITS = {"time": 1.30, "memory": 0.75}

benchlib.ensure_debian(["falkon", "strawberry", "vlc"])
user = benchlib.bench_user()
watch = benchlib.ScreenWatch()

PROGRAMS = {
    "ours": ([ours], None),
    "vlc": (["vlc", "--no-qt-privacy-ask"], user),
    "falkon": (["falkon"], None),
    "strawberry": (["strawberry"], None),
}


def one_window(kind):
    """Milliseconds to the first paint, or, in memory mode, MiB once idle after it; None, with the
    reason printed, when the program painted no window."""
    command, owner = PROGRAMS[kind]
    home = benchlib.FreshHome(owner)
    watch.arm()
    started = time.monotonic()
    process = benchlib.start(command, home)
    try:
        painted = watch.wait_for_paint(started, PAINT_TIMEOUT_S, lambda: process.poll() is None)
        if painted is None:
            print("bench: %s painted no window (exit %s)" % (kind, process.poll()), flush=True)
            return None
        figure = painted
        if mode == "memory":
            time.sleep(IDLE_S)
            figure = benchlib.pss_mib(benchlib.process_tree(process.pid))
    finally:
        benchlib.stop(process)
        home.remove()
        watch.settle()
    return figure


def first_window(kind):
    attempts = 1 if kind == "ours" else PEER_ATTEMPTS
    for attempt in range(1, attempts + 1):
        figure = one_window(kind)
        if figure is not None:
            return figure
        if attempt < attempts:
            print("bench: %s run again (%d of %d)" % (kind, attempt + 1, attempts), flush=True)
    raise SystemExit("bench: %s painted no window in %d runs" % (kind, attempts))


# The older row: a page's load end, reported by the page to this server.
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
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the program was ended while it fetched

    def log_message(self, *args):
        pass


def page_loaded(kind):
    command = [ours, "--use-views", "--url=" + url] if kind == "ours, views" else [bare, "--url=" + url]
    home = benchlib.FreshHome()
    loaded.clear()
    started = time.monotonic()
    process = benchlib.start(command, home)
    try:
        if not loaded.wait(PAINT_TIMEOUT_S):
            raise SystemExit("bench: the page never loaded: %s" % command)
        figure = (time.monotonic() - started) * 1000.0
    finally:
        benchlib.stop(process)
        home.remove()
        watch.settle()
    return figure


if mode == "time":
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/page.html" % server.server_address[1]
    kinds = ("ours", "vlc", "falkon", "strawberry", "ours, views", "bare browser")

    def one_run(kind):
        return page_loaded(kind) if kind in ("ours, views", "bare browser") else first_window(kind)

    figures = benchlib.alternate(kinds, runs, one_run)
    server.shutdown()
    print("first window painted (ms from process start):")
    for kind in kinds[:4]:
        benchlib.show(kind, figures[kind], "ms")
    print("the --use-views window's page loaded (ms from process start):")
    for kind in kinds[4:]:
        benchlib.show(kind, figures[kind], "ms")
    med = {kind: statistics.median(figures[kind]) for kind in kinds}
    print("ours / falkon: ratio %.3f (goal < 1)" % (med["ours"] / med["falkon"]))
    print("ours / strawberry: ratio %.3f (goal < 1)" % (med["ours"] / med["strawberry"]))
    print("ours / bare browser (--use-views, page loaded): ratio %.3f" % (med["ours, views"] / med["bare browser"]))
    others_met = med["ours"] < med["falkon"] and med["ours"] < med["strawberry"]
    met = benchlib.ratio_line("startup", med["ours"] / med["vlc"], LIMITS["time"])
    sys.exit(0 if met and others_met else 1)

kinds = ("ours", "falkon")
figures = benchlib.alternate(kinds, runs, first_window)
print("idle at the first window, PSS of the process tree (MiB):")
for kind in kinds:
    benchlib.show(kind, figures[kind], "MiB")
ratio = statistics.median(figures["ours"]) / statistics.median(figures["falkon"])
sys.exit(0 if benchlib.ratio_line("startup-memory", ratio, LIMITS["memory"]) else 1)
