#!/usr/bin/env python3
"""The fetch's data path in CPython (re + json), for comparison with
BM_DataPath_Filtered and BM_DataPath_SortAll on the same answers.

    pipeline.py FOLDER [ROUNDS]

FOLDER holds the answers 3, 1, 2 and 4 (varnick_bench_answers writes them).
The workloads run in turn, ROUNDS times each; prints, as JSON, each
benchmark's name with the median CPU milliseconds and the working rows.
"""

import json
import os
import re
import statistics
import sys
import time

LIST = re.compile(r'"productBriefInfoDTOList":(.*?)}}')  # lazy, stops at a line feed

WORKLOADS = {  # the keyword boxes of bench_workload.cpp; None is an unticked box
    "BM_DataPath_Filtered": ("美的\n小米", "便携"),
    "BM_DataPath_SortAll": (None, None),
}


def price(text):
    return float(text) if any(c in text for c in ".eE") else int(text)


def shown(value):
    return value if isinstance(value, str) else str(value)


def fetch(bodies, include, exclude, sort_id):
    rows = []
    for body in bodies:
        match = LIST.search(body.decode("utf-8"))
        for p in json.loads(match.group(1)):
            if p["applyId"] == 0:
                rows.append((p["productName"], price(p["refPrice"]), shown(p["totalCopyNumSum"]),
                             p["sellPoint"], "https:" + p["productImg400"],
                             shown(p["productId"])))
    if include is not None:
        rows = [row for k in include.split("\n") for row in rows if k in row[0]]
    if exclude is not None:
        keywords = exclude.split("\n")
        rows = [row for row in rows if not any(k in row[0] for k in keywords)]
    if sort_id in (-2, -3):
        rows.sort(key=lambda row: row[1], reverse=sort_id == -3)  # stable both ways
    return rows


def main():
    folder = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    bodies = []
    for code in ("3", "1", "2", "4"):
        with open(os.path.join(folder, code), "rb") as f:
            bodies.append(f.read())
    runs = [(name, sort_id) for name in WORKLOADS for sort_id in (-2, -3)]
    times = {run: [] for run in runs}
    rows = {}
    for _ in range(rounds):
        for name, sort_id in runs:
            start = time.process_time()
            result = fetch(bodies, *WORKLOADS[name], sort_id)
            times[(name, sort_id)].append((time.process_time() - start) * 1e3)
            rows[(name, sort_id)] = len(result)
    print(json.dumps({"%s/%d/1000" % run: {"median_ms": statistics.median(times[run]),
                                           "working_rows": rows[run]} for run in runs}))


if __name__ == "__main__":
    main()
