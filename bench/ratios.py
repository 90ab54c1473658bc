#!/usr/bin/env python3
"""Prints each ratio against its baseline from the medians of the runs.

    ratios.py BENCH_JSON [PIPELINE_JSON] [STARTUP_JSON]

BENCH_JSON is varnick_bench's --benchmark_out (JSON, with repetitions);
PIPELINE_JSON is pipeline.py's output, STARTUP_JSON startup.py's.
"""

import json
import statistics
import sys

SIMDJSON = "BM_Simdjson_Visit/1000"
FETCHES = ["BM_DataPath_%s/%d/1000" % (w, s) for w in ("Filtered", "SortAll") for s in (-2, -3)]
SIZES = (1000, 2000, 4000, 8000, 16000)


def medians(path):
    """Median CPU ms and the counters of each benchmark, from its repetitions."""
    with open(path) as f:
        runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    grouped = {}
    for run in runs:
        if not run.get("error_occurred"):
            grouped.setdefault(run["run_name"], []).append(run)
    return {name: {"ms": statistics.median(r["cpu_time"] * scale[r["time_unit"]] for r in rs),
                   "spread": (min(r["cpu_time"] for r in rs) * scale[rs[0]["time_unit"]],
                              max(r["cpu_time"] for r in rs) * scale[rs[0]["time_unit"]]),
                   "per_row_ns": statistics.median(r.get("per_row", 0) * 1e9 for r in rs),
                   "working_rows": rs[-1].get("working_rows")}
            for name, rs in grouped.items()}


def line(what, ours, base, ratio, target, ok):
    verdict = "" if ok is None else "ok" if ok else "OVER"
    print("%-40s %12s %12s %8s  %-8s %s" % (what, ours, base, ratio, target, verdict))


def main():
    bench = medians(sys.argv[1])
    line("what", "ours", "baseline", "ratio", "target", None)
    base = bench.get(SIMDJSON)
    for name in ["BM_DataPath"] + FETCHES:
        if name in bench and base:
            r = bench[name]["ms"] / base["ms"]
            line(name + " / simdjson", "%.3f ms" % bench[name]["ms"], "%.3f ms" % base["ms"],
                 "%.2fx" % r, "<= 2.5x", r <= 2.5)
    if len(sys.argv) > 2:
        with open(sys.argv[2]) as f:
            python = json.load(f)
        for name in FETCHES:
            if name in bench and name in python:
                r = python[name]["median_ms"] / bench[name]["ms"]
                line("CPython / " + name, "%.3f ms" % bench[name]["ms"],
                     "%.2f ms" % python[name]["median_ms"], "%.1fx" % r, ">= 15x", r >= 15)
                if python[name]["working_rows"] != bench[name]["working_rows"]:
                    print("  rows differ: CPython %s, ours %s" %
                          (python[name]["working_rows"], bench[name]["working_rows"]))
    if "BM_Display" in bench and "BM_Display_Bare" in bench:
        ours, bare = bench["BM_Display"]["ms"], bench["BM_Display_Bare"]["ms"]
        line("BM_Display / bare fill", "%.2f ms" % ours, "%.2f ms" % bare, "%.2fx" % (ours / bare),
             "<= 1.20x", ours / bare <= 1.20)
    if len(sys.argv) > 3:
        with open(sys.argv[3]) as f:
            start = json.load(f)
        ours, bare = start["varnick"], start["bare"]
        for key, unit, target in (("startup_s", "s", 1.05), ("peak_mb", "MB", 1.04)):
            a, b = statistics.median(ours[key]), statistics.median(bare[key])
            line("varnick / bare window, " + key, "%.3g %s" % (a, unit), "%.3g %s" % (b, unit),
                 "%.2fx" % (a / b), "<= %.2fx" % target, a / b <= target)
            print("  spread: varnick %.3g-%.3g, bare %.3g-%.3g %s" %
                  (min(ours[key]), max(ours[key]), min(bare[key]), max(bare[key]), unit))
        # Not a target: how much of each ratio the window's size alone explains.
        framed = start.get("framed")
        if framed:
            for key, unit in (("startup_s", "s"), ("peak_mb", "MB")):
                a, b = statistics.median(ours[key]), statistics.median(framed[key])
                line("varnick / form-sized bare, " + key, "%.3g %s" % (a, unit),
                     "%.3g %s" % (b, unit), "%.2fx" % (a / b), "", None)
    print("\nns per kept row by products per category (median CPU time):")
    print("%-28s" % "" + "".join("%9d" % n for n in SIZES))
    for w in ("Filtered", "SortAll"):
        for s in (-2, -3):
            name = "BM_DataPath_%s/%d" % (w, s)
            cells = [bench.get("%s/%d" % (name, n), {}).get("per_row_ns") for n in SIZES]
            print("%-28s" % name + "".join("%9.0f" % c if c else "%9s" % "-" for c in cells))
    def order(name):
        return [int(part) if part.lstrip("-").isdigit() else part for part in name.split("/")]

    for name, b in sorted(bench.items(), key=lambda item: order(item[0])):
        lo, hi = b["spread"]
        print("%-40s median %.3f ms, spread %.3f-%.3f ms" % (name, b["ms"], lo, hi))


if __name__ == "__main__":
    main()
