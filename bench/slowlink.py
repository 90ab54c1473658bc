#!/usr/bin/env python3
"""The fetch and the picture clicks over a slow link, beside curl --parallel.

    slowlink.py ANSWERS_DIR CA_DIR DRIVER [ROUNDS [OTHER_DRIVER]]

ANSWERS_DIR holds the four category answers as files 3, 1, 2 and 4; CA_DIR the
test CA and the store's certificate (tests/support/make_test_ca.sh); DRIVER is
varnick_bench_slowlink. Starts the fake store (tests/support/fakestore.py),
which sends the answers gzip-compressed, and for each round trip of RTTS a
relay (relay.py, 20 Mbit/s each way) in front of it. Through each relay, ROUNDS
times (default 3), in turn:
  - the program (DRIVER, a fresh process each time): a fetch of the four
    categories, a second fetch, then three picture clicks;
  - one curl process: the same four answers with --parallel --compressed.
Per round trip it takes the median of the rounds, subtracts the median at a
round trip of 0 ("what the link adds") and prints that for both, with their
ratio; the connections each opened (counted by the relay); and when each
picture request reached the store after its click. OTHER_DRIVER, the same
driver built from other sources (an earlier commit), runs beside DRIVER in the
same rounds, for a before-and-after table. Prints a table, then JSON.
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
FAKESTORE = os.path.join(HERE, "..", "tests", "support", "fakestore.py")
RELAY = os.path.join(HERE, "relay.py")
RTTS = (0, 100, 300)
CODES = ("3", "1", "2", "4")
PATH = "/mtp-web/api/index/batchCategoryProductBriefInfoByPageList/getFreeTabData-1-10%s--1-1000.jsonp"
PICTURES = 3
PICTURE_BYTES = 40 * 1024
TARGET = 1.5


def wait_for_file(path, process, what):
    for _ in range(200):
        if os.path.exists(path) and os.path.getsize(path) > 0:
            with open(path) as f:
                return int(f.read().strip())
        if process.poll() is not None:
            sys.exit("%s did not start" % what)
        time.sleep(0.05)
    sys.exit("%s did not report its port" % what)


def store_requests(store_dir):
    path = os.path.join(store_dir, "requests.log")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def count_lines(path):
    with open(path) as f:
        return sum(1 for _ in f)


def run_program(driver, work, counter, port, round_tag):
    urls = ["https://127.0.0.1:%d/pic/%s-%d.jpg" % (port, round_tag, i) for i in range(PICTURES)]
    output = subprocess.run([driver, "2", counter] + urls, cwd=work, check=True,
                            stdout=subprocess.PIPE, timeout=600).stdout.decode()
    return [json.loads(line) for line in output.splitlines() if line.strip()]


def run_curl(ca, counter, port):
    urls = ["https://127.0.0.1:%d%s" % (port, PATH % code) for code in CODES]
    args = ["curl", "--silent", "--no-progress-meter", "--show-error", "--fail", "--parallel",
            "--compressed",
            "--cacert", ca]
    for url in urls:
        args += [url, "--output", "/dev/null"]
    before = count_lines(counter)
    start = time.monotonic()
    subprocess.run(args, check=True, timeout=600)
    return time.monotonic() - start, count_lines(counter) - before


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    answers, ca_dir, driver = (os.path.abspath(a) for a in sys.argv[1:4])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    programs = {"program": driver}
    if len(sys.argv) > 5:
        programs = {"before": os.path.abspath(sys.argv[5]), "after": driver}
    if not shutil.which("curl"):
        sys.exit("curl is missing (scripts/install-deps.sh test installs it)")
    top = tempfile.mkdtemp(prefix="varnick-slowlink.")
    store_dir = os.path.join(top, "store")
    work = os.path.join(top, "work")
    os.makedirs(store_dir)
    os.makedirs(work)
    routes = {}
    for code in CODES:
        shutil.copy(os.path.join(answers, code), os.path.join(store_dir, code))
        routes[PATH % code] = {"body_file": code, "gzip": True, "headers": {
            "Content-Type": "application/javascript; charset=utf-8",
            "Content-Encoding": "gzip"}}
    with open(os.path.join(store_dir, "pic.jpg"), "wb") as f:
        f.write(os.urandom(PICTURE_BYTES))
    with open(os.path.join(store_dir, "routes.json"), "w") as f:
        json.dump(routes, f)

    processes = []
    try:
        store = subprocess.Popen([sys.executable, FAKESTORE, "--cert",
                                  os.path.join(ca_dir, "server.pem"), "--key",
                                  os.path.join(ca_dir, "server.key"), "--dir", store_dir,
                                  "--port-file", os.path.join(top, "store.port")])
        processes.append(store)
        store_port = wait_for_file(os.path.join(top, "store.port"), store, "the fake store")
        # Pictures: any path under /pic/ (fakestore matches exact paths only).
        for name in programs:
            for rtt in RTTS:
                for r in range(rounds):
                    for i in range(PICTURES):
                        routes["/pic/%s-%d-%d-%d.jpg" % (name, rtt, r, i)] = {
                            "body_file": "pic.jpg", "headers": {"Content-Type": "image/jpeg"}}
        with open(os.path.join(store_dir, "routes.json"), "w") as f:
            json.dump(routes, f)

        results = {name: {} for name in programs}
        results["curl"] = {}
        for rtt in RTTS:
            port_file = os.path.join(top, "relay-%d.port" % rtt)
            relay = subprocess.Popen([sys.executable, RELAY, "--target", str(store_port),
                                      "--rtt-ms", str(rtt), "--port-file", port_file])
            processes.append(relay)
            port = wait_for_file(port_file, relay, "the relay")
            counter = port_file + ".connections"
            with open(os.path.join(work, "store.ini"), "w") as f:
                f.write("[store]\ntrial_host=127.0.0.1:%d\nca_file=%s\n"
                        % (port, os.path.join(ca_dir, "ca.pem")))
            with open(os.path.join(work, "cookie.txt"), "w") as f:
                f.write("sid=abc\n")
            runs = {name: [] for name in programs}
            curl_s, curl_conns = [], []
            for r in range(rounds):
                for name, program in programs.items():
                    tag = "%s-%d-%d" % (name, rtt, r)
                    lines = run_program(program, work, counter, port, tag)
                    fetches = [l for l in lines if "fetch" in l]
                    pictures = [l for l in lines if "picture" in l]
                    if any(l["rows"] <= 0 for l in fetches) or not all(p["ok"] for p in pictures):
                        sys.exit("%s: the fetch or the pictures failed: %s" % (name, lines))
                    arrived = {e["path"]: e["time"] for e in store_requests(store_dir)}
                    clicks = [arrived["/pic/%s-%d.jpg" % (tag, p["picture"] - 1)] - p["clicked"]
                              for p in pictures]
                    runs[name].append({"fetches": fetches, "pictures": pictures,
                                       "clicks": clicks})
                seconds, conns = run_curl(os.path.join(ca_dir, "ca.pem"), counter, port)
                curl_s.append(seconds)
                curl_conns.append(conns)
            relay.terminate()
            relay.wait()
            results["curl"][rtt] = {"fetch_s": statistics.median(curl_s),
                                    "connections_per_fetch": max(curl_conns)}
            for name, rs in runs.items():
                results[name][rtt] = {
                    "fetch_s": statistics.median(x["fetches"][0]["seconds"] for x in rs),
                    "repeat_fetch_s": statistics.median(x["fetches"][1]["seconds"] for x in rs),
                    "connections_per_fetch": max(x["fetches"][0]["connections"] for x in rs),
                    "connections_per_repeat_fetch": max(x["fetches"][1]["connections"]
                                                        for x in rs),
                    # Every click comes after the fetches, as in the window.
                    "first_click_to_request_s": statistics.median(x["clicks"][0] for x in rs),
                    "later_clicks_to_request_s": statistics.median(
                        c for x in rs for c in x["clicks"][1:]),
                    "connections_per_later_click": max(p["connections"] for x in rs
                                                       for p in x["pictures"][1:]),
                }
    finally:
        for p in processes:
            p.terminate()
            p.wait()
        shutil.rmtree(top, ignore_errors=True)

    curl = results["curl"]
    for rtt in RTTS:
        curl[rtt]["added_s"] = curl[rtt]["fetch_s"] - curl[0]["fetch_s"]
    for name in programs:
        ours = results[name]
        print()
        print("%s: what the link adds (s), beside curl --parallel --compressed" % name)
        print("%-6s %8s %8s %8s %7s %7s %6s %6s %6s %8s %8s %6s" % (
            "rtt ms", "fetch", "repeat", "curl", "ratio", "repeat", "conns", "again",
            "curl", "click 1", "later", "conns"))
        for rtt in RTTS:
            r = ours[rtt]
            r["fetch_added_s"] = r["fetch_s"] - ours[0]["fetch_s"]
            r["repeat_fetch_added_s"] = r["repeat_fetch_s"] - ours[0]["repeat_fetch_s"]
            added = curl[rtt]["added_s"]
            r["ratio"] = r["fetch_added_s"] / added if rtt else None
            r["repeat_ratio"] = r["repeat_fetch_added_s"] / added if rtt else None
            print("%-6d %8.3f %8.3f %8.3f %7s %7s %6d %6d %6d %8.3f %8.3f %6d" % (
                rtt, r["fetch_added_s"], r["repeat_fetch_added_s"], added,
                "-" if r["ratio"] is None else "%.2fx" % r["ratio"],
                "-" if r["repeat_ratio"] is None else "%.2fx" % r["repeat_ratio"],
                r["connections_per_fetch"], r["connections_per_repeat_fetch"],
                curl[rtt]["connections_per_fetch"], r["first_click_to_request_s"],
                r["later_clicks_to_request_s"], r["connections_per_later_click"]))
    print()
    print("columns: the link's addition to a first fetch and to a repeated one, and to curl; "
          "their ratios (target: at most %.1fx at 100 and 300 ms); connections opened by a "
          "first fetch, a repeated one and curl; click to the picture request's arrival at "
          "the store, first click and later ones (median), and connections opened by the "
          "later clicks (target 0)" % TARGET)
    print(json.dumps(results, indent=1))


if __name__ == "__main__":
    main()
