#!/usr/bin/env python3
"""Prints the figures of a benchmark run made by scripts/bench.

Usage: report.py RESULTS_DIR [--target] SIZE...
For each size it reads SIZE.round*.json (hyperfine's exports, one per round, every
command timed once, named as in NAMES) and SIZE.mem (lines "ROUND NAME KILOBYTES").
A figure is the median over the rounds; a ratio is the ratio of two such medians,
printed beside the smallest and largest of the same ratio taken round by round.
"""

import glob
import json
import re
import statistics
import sys

NAMES = ["tool", "tool-keep-all", "floor-durable", "floor", "lxml", "xsltproc"]


def load_rounds(results, size):
    """One dict per round: command name -> (wall s, user+system CPU s)."""
    rounds = []
    for path in glob.glob("%s/%d.round*.json" % (results, size)):
        with open(path) as f:
            rounds.append({r["command"]: (r["times"][0], r["user"] + r["system"])
                           for r in json.load(f)["results"]})
    return rounds


def load_memory(results, size):
    """One dict per measured round: command name -> (peak resident MiB,)."""
    rounds = {}
    with open("%s/%d.mem" % (results, size)) as f:
        for line in f:
            round_number, name, kilobytes = line.split()
            rounds.setdefault(round_number, {})[name] = (int(kilobytes) / 1024,)
    return list(rounds.values())


def ratio(rounds, top, bottom, figure):
    """(ratio of the medians, smallest round ratio, largest round ratio)."""
    tops = [r[top][figure] for r in rounds]
    bottoms = [r[bottom][figure] for r in rounds]
    each = [t / b for t, b in zip(tops, bottoms)]
    return statistics.median(tops) / statistics.median(bottoms), min(each), max(each)


def median_of(rounds, name, figure):
    return statistics.median(r[name][figure] for r in rounds)


def report(results, size, target):
    rounds = load_rounds(results, size)
    memory = load_memory(results, size)
    print("\n%d products, %d rounds, %d of them for peak memory" % (size, len(rounds), len(memory)))
    print("%-14s %9s %9s %9s %11s" % ("command", "wall s", "cpu s", "peak MiB", "us/product"))
    for name in NAMES:
        wall = median_of(rounds, name, 0)
        print("%-14s %9.3f %9.3f %9.1f %11.2f" %
              (name, wall, median_of(rounds, name, 1), median_of(memory, name, 0), wall / size * 1e6))
    ratios = [
        ("tool/floor-durable, wall", ratio(rounds, "tool", "floor-durable", 0), "at most", 1.05),
        ("tool/floor-durable, cpu", ratio(rounds, "tool", "floor-durable", 1), "at most", 1.05),
        ("tool-keep-all/durable, wall", ratio(rounds, "tool-keep-all", "floor-durable", 0), None, None),
        ("tool-keep-all/durable, cpu", ratio(rounds, "tool-keep-all", "floor-durable", 1), None, None),
        ("tool/floor, wall", ratio(rounds, "tool", "floor", 0), None, None),
        ("tool/floor, cpu", ratio(rounds, "tool", "floor", 1), None, None),
        ("tool/floor, peak memory", ratio(memory, "tool", "floor", 0), "at most", 1.05),
        ("lxml/tool, wall", ratio(rounds, "lxml", "tool", 0), "at least", 3),
        ("xsltproc/tool, wall", ratio(rounds, "xsltproc", "tool", 0), None, None),
    ]
    print("%-28s %7s %7s %7s" % ("ratio", "median", "min", "max") + ("   target" if target else ""))
    failed = False
    for text, (median, low, high), bound, limit in ratios:
        line = "%-28s %7.3f %7.3f %7.3f" % (text, median, low, high)
        if target and bound is not None:
            met = median <= limit if bound == "at most" else median >= limit
            line += "   %s %g: %s" % (bound, limit, "met" if met else "MISSED")
            failed = failed or not met
        print(line)
    return median_of(rounds, "tool", 0) / size, failed


def main():
    args = sys.argv[1:]
    results = args.pop(0)
    target = "--target" in args
    sizes = [int(a) for a in args if re.fullmatch(r"\d+", a)]
    per_product = {}
    failed = False
    for size in sizes:
        per_product[size], missed = report(results, size, target)
        failed = failed or missed
    if 100000 in per_product and 1000000 in per_product:
        growth = per_product[1000000] / per_product[100000]
        print("\ntool time per product, 1,000,000 against 100,000: %.3f (%s)" %
              (growth, "within 10%" if abs(growth - 1) <= 0.10 else "MORE than 10% apart"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
