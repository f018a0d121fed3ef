#!/usr/bin/env python3
"""Prints the figures of a benchmark run made by scripts/bench.

Usage: report.py RESULTS_DIR SIZE...
For each size it reads SIZE.round*.json (hyperfine's exports, one per round, every
command timed once, named as in NAMES, other builds of the tool by their own names) and SIZE.mem (lines "ROUND NAME KILOBYTES").
A figure is the median over the rounds; a ratio is the ratio of two such medians,
printed beside the smallest and largest of the same ratio taken round by round.
Times are not judged here: the targets are set on counts (counts.py).
"""

import glob
import json
import re
import statistics
import sys

NAMES = ["tool", "tool-keep-all", "floor-durable", "floor", "load", "load-save", "plain-io",
         "lxml", "xsltproc"]
WALL, CPU, MEMORY = 0, 1, 0

# Ratios printed at every size: (label, top, bottom, figure, from the memory rounds).
RATIOS = [
    ("tool/floor-durable, wall", "tool", "floor-durable", WALL, False),
    ("tool/floor-durable, cpu", "tool", "floor-durable", CPU, False),
    ("tool-keep-all/durable, wall", "tool-keep-all", "floor-durable", WALL, False),
    ("tool-keep-all/durable, cpu", "tool-keep-all", "floor-durable", CPU, False),
    ("tool/floor, wall", "tool", "floor", WALL, False),
    ("tool/floor, cpu", "tool", "floor", CPU, False),
    ("tool/floor, peak memory", "tool", "floor", MEMORY, True),
    ("lxml/tool, wall", "lxml", "tool", WALL, False),
    ("xsltproc/tool, wall", "xsltproc", "tool", WALL, False),
]
# How far the run sequence stands from less work: the tool against the ceilings.
CEILINGS = [
    ("tool/load, cpu", "tool", "load", CPU),
    ("tool/load-save, wall", "tool", "load-save", WALL),
    ("tool/load-save, cpu", "tool", "load-save", CPU),
    ("floor-durable/load-save, cpu", "floor-durable", "load-save", CPU),
    ("tool/plain-io, wall", "tool", "plain-io", WALL),
    ("tool/plain-io, cpu", "tool", "plain-io", CPU),
]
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


def print_ratios(rows):
    for text, value in rows:
        median, low, high = value
        print("%-30s %7.3f %7.3f %7.3f" % (text, median, low, high))


def report(results, size):
    rounds = load_rounds(results, size)
    memory = load_memory(results, size)
    # Other builds of the tool (scripts/bench --variant) follow the tool.
    variants = sorted(n for n in rounds[0] if n not in NAMES)
    names = [n for n in NAMES if n in rounds[0]]
    names[1:1] = variants
    print("\n%d products, %d rounds, %d of them for peak memory" % (size, len(rounds), len(memory)))
    print("%-14s %9s %9s %9s %11s" % ("command", "wall s", "cpu s", "peak MiB", "us/product"))
    for name in names:
        wall = median_of(rounds, name, WALL)
        print("%-14s %9.3f %9.3f %9.1f %11.2f" %
              (name, wall, median_of(rounds, name, CPU), median_of(memory, name, MEMORY),
               wall / size * 1e6))
    print("%-30s %7s %7s %7s" % ("ratio", "median", "min", "max"))
    rows = [(text, ratio(memory if from_memory else rounds, top, bottom, figure))
            for text, top, bottom, figure, from_memory in RATIOS
            if top in names and bottom in names]
    print_ratios(rows)
    if variants:
        print("other builds of the tool")
        print_ratios([("%s/%s, %s" % (name, bottom, label), ratio(rounds, name, bottom, figure))
                      for name in variants for bottom in ("floor-durable", "tool")
                      for label, figure in (("wall", WALL), ("cpu", CPU))])
    print("ceilings: the tool and the durable floor against less work")
    print_ratios([(text, ratio(rounds, top, bottom, figure))
                  for text, top, bottom, figure in CEILINGS])
    return median_of(rounds, "tool", WALL) / size


def main():
    args = sys.argv[1:]
    results = args.pop(0)
    sizes = [int(a) for a in args if re.fullmatch(r"\d+", a)]
    per_product = {}
    for size in sizes:
        per_product[size] = report(results, size)
    if 100000 in per_product and 1000000 in per_product:
        growth = per_product[1000000] / per_product[100000]
        print("\ntool time per product, 1,000,000 against 100,000: %.3f (%s)" %
              (growth, "within 10%" if abs(growth - 1) <= 0.10 else "MORE than 10% apart"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
