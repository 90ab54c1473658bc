#!/usr/bin/env python3
"""Start-up time and peak memory of the program against a bare web view.

    startup.py ROUNDS NAME=COMMAND ...

COMMAND is a program and its arguments, quoted as for a POSIX shell.

Runs inside tests/support/sandbox.sh (fake store, store.ini in the working
directory, HOME trusting the test CA). Every run gets a fresh copy of HOME and
of the working directory. The programs run in turn, the order flipped every
round. The time is from process start to the fake store's log of a request
that the sign-in page sends from its load event; the memory is the peak RSS
(VmHWM) of every process of the tree, web-engine processes included, summed,
a second after the load. Children that are gone by then are left out: a child
between fork and exec shows its parent's pages, which would count them twice.
Prints JSON: per name the times (s) and peaks (MB).
"""

import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
import fakestore  # noqa: E402  (its sign-in page)

BEACON = '<script>addEventListener("load", function () { fetch("/__loaded"); });</script>'
SETTLE_S = 1.0
TIMEOUT_S = 60.0


def tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
    pids, todo = [], [root]
    while todo:
        pid = todo.pop()
        pids.append(pid)
        todo.extend(children.get(pid, []))
    return pids


def peak_kb(root):
    total = 0
    for pid in tree(root):
        try:
            with open("/proc/%d/status" % pid) as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
        except OSError:
            pass
    return total


def run_once(program, log_path, scratch):
    home = shutil.copytree(os.environ["HOME"], os.path.join(scratch, "home"))
    work = shutil.copytree(os.getcwd(), os.path.join(scratch, "work"))
    offset = os.path.getsize(log_path) if os.path.exists(log_path) else 0
    env = dict(os.environ, HOME=home)
    start = time.monotonic()
    proc = subprocess.Popen(shlex.split(program), cwd=work, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    loaded, peak = None, 0
    try:
        while time.monotonic() - start < TIMEOUT_S and proc.poll() is None:
            now = time.monotonic()
            if loaded is None and os.path.exists(log_path) and os.path.getsize(log_path) > offset:
                with open(log_path, "rb") as log:
                    log.seek(offset)
                    if b'"/__loaded"' in log.read():
                        loaded = now - start
            if loaded is not None and now - start > loaded + SETTLE_S:
                peak = peak_kb(proc.pid)
                break
            time.sleep(0.002)
    finally:
        os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
    if loaded is None:
        raise SystemExit("%s: the sign-in page did not load within %d s" % (program, TIMEOUT_S))
    return loaded, peak / 1024.0


def main():
    rounds = int(sys.argv[1])
    programs = [arg.split("=", 1) for arg in sys.argv[2:]]
    store = os.environ["FAKESTORE_DIR"]
    page = fakestore.SIGN_IN_PAGE.replace("</body>", BEACON + "\n</body>")
    with open(os.path.join(store, "routes.json"), "w", encoding="utf-8") as f:
        json.dump({"/ids/login": {"body": page}}, f)
    results = {name: {"startup_s": [], "peak_mb": []} for name, _ in programs}
    for i in range(rounds):
        for name, program in programs if i % 2 == 0 else programs[::-1]:
            with tempfile.TemporaryDirectory(dir=os.path.dirname(os.getcwd())) as scratch:
                seconds, megabytes = run_once(program, os.path.join(store, "requests.log"),
                                              scratch)
            results[name]["startup_s"].append(round(seconds, 4))
            results[name]["peak_mb"].append(round(megabytes, 1))
            print("%-8s %.3f s %6.1f MB" % (name, seconds, megabytes), file=sys.stderr)
    print(json.dumps(results))


if __name__ == "__main__":
    main()
