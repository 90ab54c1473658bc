#!/usr/bin/env python3
"""What a link that dies under kept connections costs, and a store's GOAWAY.

    deadlink.py ANSWERS_DIR CA_DIR DRIVER [ROUNDS [OTHER_DRIVER]]

ANSWERS_DIR holds the four category answers as files 3, 1, 2 and 4; CA_DIR the
test CA and the store's certificate (tests/support/make_test_ca.sh); DRIVER is
varnick_bench_slowlink, run with --steps. For HTTP/1.1 (the fake store,
tests/support/fakestore.py) and HTTP/2 (tests/support/h2store.py), each behind
a relay (relay.py --commands, no delay):
  - dead link: a fetch leaves its connections kept; the relay silences every
    connection open (new ones still work); then five picture clicks, whose
    seconds add up to the time the window stays frozen; a fetch right after,
    and one 20 s later (seconds, categories failed).
  - quiet: on a healthy link of 100 ms round trip (20 Mbit/s), a fetch, a
    repeated one at once, and one after QUIET_S seconds of quiet: what the
    client's limit on a kept connection's quiet costs a repeated fetch.
  - GOAWAY: an HTTP/2 store whose connections answer one stream each and say
    GOAWAY (last stream 1) to the next, as on reload or at a limit of requests
    per connection: a fresh process clicks a picture, which leaves the
    connection kept, then fetches (seconds, categories failed).
The dead link runs once, the others ROUNDS times (default 3; medians).
OTHER_DRIVER, the same driver built from other sources (an earlier commit),
runs beside DRIVER, for a before-and-after table. Prints a table, then JSON.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "tests", "support")
# The same answers, routes and relay as the slow-link measurement.
from slowlink import CODES, PATH, PICTURE_BYTES, RELAY, wait_for_file  # noqa: E402

CLICKS = 5
LATER_S = 20
QUIET_S = 6


class Bench:
    def __init__(self, answers, ca_dir):
        self.ca_dir = ca_dir
        self.top = tempfile.mkdtemp(prefix="varnick-deadlink.")
        self.processes = []
        self.routes = {}
        self.answers = answers
        self.pictures = 0

    def close(self):
        for p in self.processes:
            if p.poll() is None:
                p.terminate()
            p.wait()
        shutil.rmtree(self.top, ignore_errors=True)

    def start(self, args, port_file, what, **kwargs):
        process = subprocess.Popen(args, **kwargs)
        self.processes.append(process)
        return process, wait_for_file(port_file, process, what)

    def store(self, name, extra=()):
        """A store with the answers and the pictures: fakestore.py or h2store.py."""
        directory = os.path.join(self.top, name)
        os.makedirs(directory)
        for code in CODES:
            shutil.copy(os.path.join(self.answers, code), os.path.join(directory, code))
        with open(os.path.join(directory, "pic.jpg"), "wb") as f:
            f.write(os.urandom(PICTURE_BYTES))
        routes = {PATH % code: {"body_file": code, "gzip": True, "headers": {
            "Content-Type": "application/javascript; charset=utf-8",
            "Content-Encoding": "gzip"}} for code in CODES}
        for i in range(1000):
            routes["/pic/%d.jpg" % i] = {"body_file": "pic.jpg",
                                          "headers": {"Content-Type": "image/jpeg"}}
        with open(os.path.join(directory, "routes.json"), "w") as f:
            json.dump(routes, f)
        port_file = os.path.join(directory, "port")
        if name.startswith("h2"):
            args = [os.path.join(SUPPORT, "h2store.py")]
        else:
            args = [sys.executable, os.path.join(SUPPORT, "fakestore.py")]
        args += ["--cert", os.path.join(self.ca_dir, "server.pem"), "--key",
                 os.path.join(self.ca_dir, "server.key"), "--dir", directory,
                 "--port-file", port_file] + list(extra)
        return self.start(args, port_file, name)[1]

    def relay(self, target, rtt_ms, mbit):
        port_file = os.path.join(self.top, "relay-%d.port" % len(self.processes))
        process, port = self.start(
            [sys.executable, RELAY, "--target", str(target), "--rtt-ms", str(rtt_ms), "--mbit",
             str(mbit), "--port-file", port_file, "--commands"], port_file, "the relay",
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        return process, port, port_file + ".connections"

    def driver(self, program, port, counter):
        """The driver in a working folder whose store.ini names the port."""
        work = tempfile.mkdtemp(dir=self.top)
        with open(os.path.join(work, "store.ini"), "w") as f:
            f.write("[store]\ntrial_host=127.0.0.1:%d\nca_file=%s\n"
                    % (port, os.path.join(self.ca_dir, "ca.pem")))
        with open(os.path.join(work, "cookie.txt"), "w") as f:
            f.write("sid=abc\n")
        return Driver(subprocess.Popen([program, "--steps", counter], cwd=work,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE))

    def picture_url(self, port):
        self.pictures += 1
        return "https://127.0.0.1:%d/pic/%d.jpg" % (port, self.pictures)


class Driver:
    def __init__(self, process):
        self.process = process

    def step(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            sys.exit("the driver ended at: %s" % line)
        return json.loads(answer)

    def end(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)


def command(relay, line):
    relay.stdin.write((line + "\n").encode())
    relay.stdin.flush()
    return relay.stdout.readline().decode().strip()


def dead_link(bench, program, store_port):
    relay, port, counter = bench.relay(store_port, 0, 1000)
    driver = bench.driver(program, port, counter)
    first = driver.step("fetch")
    if first["rows"] <= 0:
        sys.exit("the first fetch failed: %s" % first)
    silenced = command(relay, "silence")
    clicks = [driver.step("picture " + bench.picture_url(port)) for _ in range(CLICKS)]
    right_after = driver.step("fetch")
    time.sleep(LATER_S)
    later = driver.step("fetch")
    driver.end()
    relay.terminate()
    return {"kept_connections": int(silenced.split()[-1]),
            "frozen_s": sum(c["seconds"] for c in clicks),
            "clicks_failed": sum(1 for c in clicks if not c["ok"]),
            "click_s": [round(c["seconds"], 3) for c in clicks],
            "fetch_after_s": right_after["seconds"], "fetch_after_failed": right_after["failed"],
            "fetch_later_s": later["seconds"], "fetch_later_failed": later["failed"]}


def quiet(bench, program, store_port, rounds):
    relay, port, counter = bench.relay(store_port, 100, 20)
    runs = []
    for _ in range(rounds):
        driver = bench.driver(program, port, counter)
        driver.step("fetch")
        kept = driver.step("fetch")
        time.sleep(QUIET_S)
        after = driver.step("fetch")
        driver.end()
        runs.append((kept, after))
    relay.terminate()
    return {"repeat_fetch_s": statistics.median(k["seconds"] for k, _ in runs),
            "repeat_connections": max(k["connections"] for k, _ in runs),
            "after_quiet_s": statistics.median(a["seconds"] for _, a in runs),
            "after_quiet_connections": max(a["connections"] for _, a in runs)}


def goaway(bench, program, store_port, rounds):
    counter = os.path.join(bench.top, "goaway.connections")
    open(counter, "w").close()
    runs = []
    for _ in range(rounds):
        driver = bench.driver(program, store_port, counter)
        driver.step("picture " + bench.picture_url(store_port))
        runs.append(driver.step("fetch"))
        driver.end()
    return {"fetch_s": statistics.median(r["seconds"] for r in runs),
            "failed": max(r["failed"] for r in runs),
            "errors": sorted(set(e for r in runs for e in r["errors"]))}


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    answers, ca_dir, driver = (os.path.abspath(a) for a in sys.argv[1:4])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    programs = {"program": driver}
    if len(sys.argv) > 5:
        programs = {"before": os.path.abspath(sys.argv[5]), "after": driver}
    bench = Bench(answers, ca_dir)
    results = {name: {} for name in programs}
    try:
        stores = {"HTTP/1.1": bench.store("h1"), "HTTP/2": bench.store("h2")}
        goaway_port = bench.store("h2-goaway", ["--goaway-after", "1"])
        for name, program in programs.items():
            for protocol, port in stores.items():
                results[name][protocol] = {"dead_link": dead_link(bench, program, port),
                                           "quiet": quiet(bench, program, port, rounds)}
            results[name]["goaway"] = goaway(bench, program, goaway_port, rounds)
    finally:
        bench.close()

    for name in programs:
        print()
        print("%s: a silent link death under kept connections (no delay), %d clicks, and a "
              "fetch right after and %d s later" % (name, CLICKS, LATER_S))
        print("%-9s %5s %8s %7s %8s %6s %8s %6s" % ("", "kept", "frozen", "failed", "fetch",
                                                   "failed", "later", "failed"))
        for protocol in ("HTTP/1.1", "HTTP/2"):
            d = results[name][protocol]["dead_link"]
            print("%-9s %5d %8.2f %7d %8.2f %6d %8.2f %6d" % (
                protocol, d["kept_connections"], d["frozen_s"], d["clicks_failed"],
                d["fetch_after_s"], d["fetch_after_failed"], d["fetch_later_s"],
                d["fetch_later_failed"]))
        print("a healthy link of 100 ms round trip: a repeated fetch at once and after %d s "
              "quiet (s, new connections)" % QUIET_S)
        for protocol in ("HTTP/1.1", "HTTP/2"):
            q = results[name][protocol]["quiet"]
            print("%-9s %8.3f %3d %8.3f %3d" % (protocol, q["repeat_fetch_s"],
                                                q["repeat_connections"], q["after_quiet_s"],
                                                q["after_quiet_connections"]))
        g = results[name]["goaway"]
        print("GOAWAY after each stream: fetch %.3f s, %d categories failed" % (g["fetch_s"],
                                                                               g["failed"]))
    print(json.dumps(results, indent=1))


if __name__ == "__main__":
    main()
