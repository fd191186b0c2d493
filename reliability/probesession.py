"""What the fault, soak and quit runs share: the two programs built, a fresh home for each start of
the client, a local service of its own, and an X display of its own."""
import contextlib
import os
import select
import shutil
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_BUILD = os.path.join(ROOT, "build")
SERVICE_START_S = 30
DISPLAY_START_S = 10
SCREEN = "1920x1080x24"


def build_programs(build):
    subprocess.run(["cmake", "--build", build, "--target", "tuvoLocalService", "tuvoFaultProbe"],
                   check=True, stdout=subprocess.DEVNULL)


def probe_program(build):
    return os.path.join(build, "bin", "tuvoFaultProbe")


def alive(pid):
    try:
        with open("/proc/%s/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


@contextlib.contextmanager
def own_display():
    """Yields the name of a private Xvfb display, ended afterwards. Clients started side by side on
    one display take the activation from each other, which closes a pop-up a probe then looks for."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as number:
            if not select.select([number], [], [], DISPLAY_START_S)[0]:
                raise RuntimeError("Xvfb did not start within %d s" % DISPLAY_START_S)
            name = number.readline().strip()
        if not name:
            raise RuntimeError("Xvfb did not say its display")
        yield ":" + name
    finally:
        xvfb.terminate()
        xvfb.wait()


@contextlib.contextmanager
def probe_session(build, prefix, service_args=None, **probe_env):
    """Yields (env, home): the probe's environment, pointing at a fresh home, a display of its own
    and a local service started with --faults, all gone afterwards. service_args(home) may add
    service options."""
    home = tempfile.mkdtemp(prefix=prefix)
    try:
        with own_display() as display:
            os.mkdir(os.path.join(home, "run"), 0o700)
            env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_DISABLE_SHADER_DISK_CACHE="1",
                       HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"),
                       XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CACHE_HOME=os.path.join(home, "cache"), **probe_env)
            env.pop("WAYLAND_DISPLAY", None)
            # Chromium refuses to run as root with its sandbox on; only test and demo runs set this.
            if os.geteuid() == 0:
                env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
            command = [os.path.join(build, "bin", "tuvoLocalService"), "--port", "0", "--quiet", "--faults"]
            if service_args:
                command += service_args(home)
            service = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                       env=env)
            try:
                # A service that never says where it listens fails the run instead of holding it.
                if not select.select([service.stdout], [], [], SERVICE_START_S)[0]:
                    raise RuntimeError("the local service did not start within %d s" % SERVICE_START_S)
                env["TUVO_PROBE_BASE"] = service.stdout.readline().split()[-1]
                yield env, home
            finally:
                service.terminate()
                service.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)

