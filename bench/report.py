#!/usr/bin/env python3
"""Prints the figures of a benchmark run made by scripts/bench.

Usage: report.py RESULTS_DIR [--target] SIZE...
For each size it reads SIZE.round*.json (hyperfine's exports, one per round,
commands named tool, floor, lxml and xsltproc) and SIZE.mem (lines "NAME KILOBYTES", one per measured run).
"""

import glob
import json
import statistics
import sys

NAMES = ["tool", "floor", "lxml", "xsltproc"]


def load(results, size):
    times = {}
    for path in glob.glob("%s/%d.round*.json" % (results, size)):
        with open(path) as f:
            for result in json.load(f)["results"]:
                times.setdefault(result["command"], []).extend(result["times"])
    memory = {}
    with open("%s/%d.mem" % (results, size)) as f:
        for line in f:
            name, kilobytes = line.split()
            memory.setdefault(name, []).append(int(kilobytes))
    return {
        name: (statistics.median(times[name]), len(times[name]),
               statistics.median(memory[name]) / 1024)
        for name in NAMES
    }


def main():
    args = sys.argv[1:]
    results = args.pop(0)
    target = "--target" in args
    sizes = [int(a) for a in args if a != "--target"]
    per_product = {}
    failed = False
    for size in sizes:
        figures = load(results, size)
        tool_time, _, tool_memory = figures["tool"]
        floor_time, _, floor_memory = figures["floor"]
        per_product[size] = tool_time / size
        print("\n%d products" % size)
        print("%-9s %5s %11s %11s %12s %10s %10s" %
              ("command", "runs", "median s", "peak MiB", "us/product", "time/tool", "mem/tool"))
        for name in NAMES:
            time, runs, memory = figures[name]
            print("%-9s %5d %11.3f %11.1f %12.2f %10.2f %10.2f" %
                  (name, runs, time, memory, time / size * 1e6, time / tool_time,
                   memory / tool_memory))
        print("tool/floor: time %.3f, peak memory %.3f" %
              (tool_time / floor_time, tool_memory / floor_memory))
        print("peer/tool:  lxml %.2f, xsltproc %.2f" %
              (figures["lxml"][0] / tool_time, figures["xsltproc"][0] / tool_time))
        if target:
            checks = [
                ("time at most 1.10 x floor", tool_time / floor_time <= 1.10),
                ("peak memory at most 1.05 x floor", tool_memory / floor_memory <= 1.05),
                ("at least 3 x faster than lxml", figures["lxml"][0] / tool_time >= 3),
                ("at least 4.5 x faster than xsltproc", figures["xsltproc"][0] / tool_time >= 4.5),
            ]
            for text, met in checks:
                print("  %-38s %s" % (text, "met" if met else "MISSED"))
                failed = failed or not met
    if 100000 in per_product and 1000000 in per_product:
        growth = per_product[1000000] / per_product[100000]
        print("\ntool time per product, 1,000,000 against 100,000: %.3f (%s)" %
              (growth, "within 10%" if abs(growth - 1) <= 0.10 else "MORE than 10% apart"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
