"""Shared by the benchmarks that start whole programs: fresh homes, process trees and their memory,
the first paint on the X screen, Debian's peer programs and the unprivileged user that runs vlc, and
the figures every benchmark prints (median, min and max of each side, then the ratio line).

Nothing here decides a figure's meaning; each harness says what it measures.
"""
import ctypes
import grp
import os
import pwd
import select
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

BENCH_USER = "tuvobench"  # vlc refuses to run as root


# ---- figures ----------------------------------------------------------------------------------

def show(name, values, unit, digits=1):
    """One line: median, min and max of a series, then every run."""
    form = "%%.%df" % digits
    print(("%s: median " + form + " %s, min " + form + ", max " + form + " (runs: %s)") % (
        name, statistics.median(values), unit, min(values), max(values),
        ", ".join(form % v for v in values)))


def ratio_line(name, ratio, limit):
    print("bench %s: ratio %.3f (limit %.2f)" % (name, ratio, limit))
    return ratio <= limit


def alternate(kinds, runs, one_run, warm=True):
    """Each round runs every kind once, ours first, so load on a shared machine falls on all
    alike. A warm-up round first fills the file cache for every program and is not kept."""
    if warm:
        for kind in kinds:
            one_run(kind)
    figures = {kind: [] for kind in kinds}
    for _ in range(runs):
        for kind in kinds:
            figures[kind].append(one_run(kind))
    return figures


# ---- processes ----------------------------------------------------------------------------------

def bench_user():
    """The system user that runs the peers which refuse root; made once (idempotent)."""
    try:
        entry = pwd.getpwnam(BENCH_USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", BENCH_USER], check=True)
        entry = pwd.getpwnam(BENCH_USER)
    return entry.pw_uid, entry.pw_gid


class FreshHome:
    """A home of its own for one run (config, data, cache, runtime folders), owned by user."""

    def __init__(self, user=None):
        self.path = tempfile.mkdtemp(prefix="tuvo-bench-")
        self.user = user
        os.chmod(self.path, 0o700)
        os.mkdir(os.path.join(self.path, "run"), 0o700)
        if user:
            for folder in (self.path, os.path.join(self.path, "run")):
                os.chown(folder, user[0], user[1])

    def env(self, extra=None):
        env = dict(os.environ, HOME=self.path, XDG_RUNTIME_DIR=os.path.join(self.path, "run"),
                   XDG_CONFIG_HOME=os.path.join(self.path, "config"),
                   XDG_DATA_HOME=os.path.join(self.path, "data"),
                   XDG_CACHE_HOME=os.path.join(self.path, "cache"), XDG_CONFIG_DIRS="")
        if self.user:
            name = pwd.getpwuid(self.user[0]).pw_name
            env.update(USER=name, LOGNAME=name)
        env.update(extra or {})
        return env

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def start(command, home, extra_env=None, stdout=subprocess.DEVNULL):
    kwargs = {}
    if home.user:
        kwargs.update(user=home.user[0], group=home.user[1], extra_groups=[])
    return subprocess.Popen(command, env=home.env(extra_env), stdout=stdout, stderr=subprocess.DEVNULL,
                            cwd=home.path, text=True, start_new_session=True, **kwargs)


def process_tree(pid):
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


def stop(process, wait_s=20):
    """Ends the program and every process it started, by their ids."""
    tree = process_tree(process.pid)
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(wait_s)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    for pid in tree[1:]:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


# ---- peers from Debian ---------------------------------------------------------------------------

def ensure_debian(packages):
    """Installs the named Debian packages when missing (the benchmarks run as root)."""
    missing = []
    for package in packages:
        state = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
        if "install ok installed" not in state.stdout:
            missing.append(package)
    if not missing:
        return
    print("bench: installing %s from Debian" % " ".join(missing), flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    lock = ["-o", "DPkg::Lock::Timeout=600"]
    subprocess.run(["apt-get"] + lock + ["update", "-qq"], env=env, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["apt-get"] + lock + ["install", "-y", "-qq", "--no-install-recommends"] + missing,
                   env=env, check=True, stdout=subprocess.DEVNULL)


# ---- the first paint on the X screen -------------------------------------------------------------

class _Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort)]


class _DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", _Rect), ("geometry", _Rect)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


class ScreenWatch:
    """Tells when rows of the X screen first change: the X server's damage reports (drawing into
    any window) are checked against a snapshot taken before the program starts, so a window
    counts as painted once at least min_rows rows of the screen show other pixels."""

    _ZPIXMAP = 2
    _ALL_PLANES = 0xFFFFFFFF

    def __init__(self, min_rows=100):
        self.min_rows = min_rows
        x11 = ctypes.CDLL("libX11.so.6")
        damage = ctypes.CDLL("libXdamage.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        for name in ("XDisplayWidth", "XDisplayHeight"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
        for name in ("XPending", "XConnectionNumber", "XFlush", "XSync"):
            getattr(x11, name).argtypes = [ctypes.c_void_p] + ([ctypes.c_int] if name == "XSync" else [])
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(_XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self._x11 = x11
        self._display = x11.XOpenDisplay(None)
        if not self._display:
            raise SystemExit("bench: no X display")
        self._root = x11.XDefaultRootWindow(self._display)
        self.width = x11.XDisplayWidth(self._display, 0)
        self.height = x11.XDisplayHeight(self._display, 0)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not damage.XDamageQueryExtension(self._display, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise SystemExit("bench: the X server has no DAMAGE extension")
        self._damage_event = event_base.value
        damage.XDamageCreate(self._display, self._root, 0)  # raw rectangles, inferiors included
        self._buffer = ctypes.create_string_buffer(256)
        self._reference = None

    def _rows(self, y, height):
        """The rows y .. y + height - 1 of the screen, in one request (XDestroyImage is a macro: the
        data and the structure are freed here)."""
        image = self._x11.XGetImage(self._display, self._root, 0, y, self.width, height, self._ALL_PLANES,
                                    self._ZPIXMAP)
        if not image:
            return []
        line = image.contents.bytes_per_line
        data = ctypes.string_at(image.contents.data, line * height)
        self._x11.XFree(image.contents.data)
        self._x11.XFree(image)
        return [data[i * line:(i + 1) * line] for i in range(height)]

    def _drain(self):
        while self._x11.XPending(self._display):
            self._x11.XNextEvent(self._display, self._buffer)

    def arm(self):
        """The screen as it is now is the reference; damage reported so far is dropped."""
        self._x11.XSync(self._display, 0)
        self._drain()
        self._reference = self._rows(0, self.height)

    def wait_for_paint(self, start, timeout_s, alive=lambda: True):
        """Milliseconds from start (time.monotonic()) to the damage report after which min_rows
        rows differ from the reference; None after timeout_s or once alive() is false."""
        changed = set()
        fd = self._x11.XConnectionNumber(self._display)
        deadline = start + timeout_s
        while time.monotonic() < deadline and alive():
            select.select([fd], [], [], 0.05)
            damaged = set()
            received = None
            while self._x11.XPending(self._display):
                self._x11.XNextEvent(self._display, self._buffer)
                event = _DamageNotify.from_buffer_copy(self._buffer.raw[:ctypes.sizeof(_DamageNotify)])
                if event.type != self._damage_event:
                    continue
                received = received or time.monotonic()
                top = max(0, event.area.y)
                bottom = min(self.height, event.area.y + event.area.height)
                damaged.update(y for y in range(top, bottom) if y not in changed)
            if not damaged:
                continue
            top = min(damaged)
            band = self._rows(top, max(damaged) - top + 1)
            for y in damaged:
                if y - top < len(band) and band[y - top] != self._reference[y]:
                    changed.add(y)
            if len(changed) >= self.min_rows:
                return (received - start) * 1000.0
        return None

    def settle(self, quiet_ms=300, timeout_s=10):
        """Waits until the screen has had no damage for quiet_ms (the last program is gone)."""
        fd = self._x11.XConnectionNumber(self._display)
        deadline = time.monotonic() + timeout_s
        last = time.monotonic()
        while time.monotonic() < deadline and (time.monotonic() - last) * 1000 < quiet_ms:
            if select.select([fd], [], [], quiet_ms / 1000.0)[0] or self._x11.XPending(self._display):
                self._drain()
                last = time.monotonic()
