#!/usr/bin/env python3
"""scripts/run and scripts/with-display pass SIGINT, SIGTERM and SIGHUP on to the client, wait
for its ordered end, stop the local service and end with the client's status.

Runs the real scripts in a copy of the tree whose install, build, client and service are small
stand-ins: the client quits on a signal after a short ordered shutdown (or ends by itself with a
given status), the service runs until it is stopped. Each case starts the script in a session of
its own and signals it as a user or a supervisor would.
  test_run_signals.py SOURCE_DIR
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

CLIENT = r'''#!/usr/bin/env python3
import os, signal, sys, time
log = os.environ["STANDIN_LOG"]
def note(text):
    with open(log, "a") as f:
        f.write(text + "\n")
def quit(number, frame):
    note("client quits on signal %d" % number)
    time.sleep(0.5)  # the ordered shutdown takes a while
    note("client ended")
    sys.exit(0)
for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(number, quit)
note("client %d display %s" % (os.getpid(), os.environ.get("DISPLAY", "")))
code = os.environ.get("STANDIN_CLIENT_EXIT")
if code:
    note("client ended")
    sys.exit(int(code))
while True:
    time.sleep(0.1)
'''

SERVICE = r'''#!/usr/bin/env python3
import os, signal, sys, time
log = os.environ["STANDIN_LOG"]
def stop(number, frame):
    with open(log, "a") as f:
        f.write("service stopped\n")
    sys.exit(0)
# Like the real service: no handler of its own, so SIGINT does what the script lets it do.
signal.signal(signal.SIGTERM, stop)
print("local service on 127.0.0.1", flush=True)
while True:
    time.sleep(0.1)
'''


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_tree(source, root):
    os.makedirs(os.path.join(root, "scripts", "lib"))
    for name in ("run", "with-display", "lib/forwarding.sh"):
        shutil.copy2(os.path.join(source, "scripts", name), os.path.join(root, "scripts", name))
    for name in ("install-deps", "build"):
        write(os.path.join(root, "scripts", name), "#!/bin/sh\nexit 0\n")
    os.makedirs(os.path.join(root, "build-run", "demo-update"))
    write(os.path.join(root, "build-run", "demo-update", "pin.sha256"), "0\n", executable=False)
    os.makedirs(os.path.join(root, "build-run", "bin"))
    write(os.path.join(root, "build-run", "bin", "tuvoApplication"), CLIENT)
    write(os.path.join(root, "build-run", "bin", "tuvoLocalService"), SERVICE)


def write(path, text, executable=True):
    with open(path, "w") as f:
        f.write(text)
    if executable:
        os.chmod(path, 0o755)


def lines(log):
    try:
        with open(log) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def run_case(source, name, own_display, how, client_exit=None):
    """how: "TERM", "INT" or "HUP" to the script alone, "group INT" to its whole process group
    (Ctrl-C), "none" when the client ends by itself. Returns a list of failures."""
    failures = []
    with tempfile.TemporaryDirectory() as root:
        make_tree(source, root)
        log = os.path.join(root, "standin.log")
        env = dict(os.environ, STANDIN_LOG=log, TUVO_LOCAL_SERVICE_PORT=str(free_port()))
        # with-display runs the command on the display it is given, or on an Xvfb of its own.
        given = ":standin"
        if own_display:
            env.pop("DISPLAY", None)
        else:
            env["DISPLAY"] = given
        if client_exit is not None:
            env["STANDIN_CLIENT_EXIT"] = str(client_exit)
        script = subprocess.Popen([os.path.join(root, "scripts", "run")], cwd=root, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        try:
            if not wait_for(lambda: any(l.startswith("client ") for l in lines(log)), 20):
                return ["%s: the client did not start" % name]
            if how == "group INT":
                os.killpg(script.pid, signal.SIGINT)
            elif how != "none":
                script.send_signal(getattr(signal, "SIG" + how))
            try:
                status = script.wait(15)
            except subprocess.TimeoutExpired:
                return ["%s: the script is still running 15 s after the signal; log: %s"
                        % (name, lines(log))]
            shown = lines(log)
            wanted_status = client_exit if client_exit is not None else 0
            if status != wanted_status:
                failures.append("%s: the script ended with %s, not %s" % (name, status, wanted_status))
            if "client ended" not in shown:
                failures.append("%s: the client did not end in order; log: %s" % (name, shown))
            if "service stopped" not in shown:
                failures.append("%s: the service was not stopped; log: %s" % (name, shown))
            elif "client ended" in shown and shown.index("service stopped") < shown.index("client ended"):
                failures.append("%s: the service was stopped before the client had ended" % name)
            display = next(l for l in shown if l.startswith("client ")).split(" display ")[-1]
            if own_display == (display == given) or not display:
                failures.append("%s: the client ran on display %r" % (name, display))
        finally:
            # Whatever a failed case left of its session: asked first, so that with-display still
            # ends the X server it started in a session of its own.
            for number, grace in ((signal.SIGTERM, 5), (signal.SIGKILL, 0)):
                try:
                    os.killpg(script.pid, number)
                except ProcessLookupError:
                    break
                wait_for(lambda: script.poll() is not None, grace)
            script.wait()
    return failures


def main():
    source = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(os.path.dirname(__file__), "..", ".."))
    cases = [
        ("SIGTERM to the script", False, "TERM", None),
        ("SIGTERM to the script, display of its own", True, "TERM", None),
        ("SIGINT to the script", False, "INT", None),
        ("SIGHUP to the script, display of its own", True, "HUP", None),
        ("Ctrl-C: SIGINT to the whole group", False, "group INT", None),
        ("Ctrl-C: SIGINT to the whole group, display of its own", True, "group INT", None),
        ("the client ends by itself with 3", False, "none", 3),
    ]
    failures = []
    for name, own_display, how, client_exit in cases:
        found = run_case(source, name, own_display, how, client_exit)
        print(("FAIL   " if found else "PASS   ") + name, flush=True)
        for line in found:
            print("   " + line, flush=True)
        failures += found
    print("%d failures in %d cases" % (len(failures), len(cases)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
