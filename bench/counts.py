#!/usr/bin/env python3
"""Prints the counted figures of a run of scripts/bench --count (or --target).

Usage: counts.py RESULTS_DIR [--target] SIZE...
For each size it reads:
  SIZE.NAME.cg      cachegrind's output for command NAME (instructions, and the
                    simulated cache misses with fixed caches);
  SIZE.faults       lines "NAME MINOR_PAGE_FAULTS PEAK_KILOBYTES", several a command;
  SIZE.round*.json  hyperfine's exports, one per round, every command timed once.
Instructions and misses repeat from run to run; of the page faults and the peak
memory the smallest of the runs is taken; of the times the smallest over the rounds,
and a time ratio is the ratio of those minima. Only the counts are judged: with
--target, the targets of TARGETS are checked at their sizes.
"""

import glob
import json
import re
import sys

# The commands in the order of the tables; other builds of the tool follow `tool`.
NAMES = ["tool", "tool-keep-all", "floor-durable", "floor", "load", "load-save", "plain-io",
         "lxml", "xsltproc"]
BOTTOM = "floor-durable"

# Ratios to the durable floor that are judged: size -> (command, figure) -> limit.
LIMITS = {
    ("tool", "instructions"): 0.95,
    ("tool-keep-all", "instructions"): 1.08,
    ("tool", "page faults"): 1.03,
    ("tool-keep-all", "page faults"): 1.03,
    ("tool", "LL misses"): 1.08,
    ("tool-keep-all", "LL misses"): 1.20,
}
# At 1,000,000 products the same ratios may stand 0.02 higher.
TARGETS = {
    200000: LIMITS,
    1000000: {key: limit + 0.02 for key, limit in LIMITS.items()},
}
# Peak memory, against the bare floor, which takes the least a run can.
MEMORY_LIMIT = 1.03

# The steps of a run, by the functions their instructions are counted in: the first
# pattern that matches a function's name takes it. The library's own functions that
# its exports do not name (the parser, the writer's internals) count as "???".
STEPS = [
    ("byte scan", r"scanStockBytes|Scanner::|searchAvx2|searchSse2|searchPlainly|appendPlainly"
                  r"|appendMask|codeUnitEncoding|doctypeUnits|losesDeclaredEncoding|codeUnitAt"),
    ("list read", r"appendSymbols|readNeededIDs|readWholeFile|listText|forEachLineFeed"),
    ("list's other forms", r"otherForms|appendOtherForms|isUtf8|formFrom|formIn|isAscii"
                           r"|IDList::holds|keepListedCharacters|appendRead|appendNfc|normalizeFrom"
                           r"|isInert|readingOf|noteOwnBytes|utf8proc_"),
    ("the selection: hashing and probing",
     r"_Hash_bytes|findSlot|makeIDSet|markMissing|markUnneeded|containsID|findUnneededIDs"
     r"|forEachHashed|symbolHash|hashOf"),
    ("walk 1, own code and the lists' copies", r"readAllIDs|IDList::push_back|_M_append|GrowingArray"
                                               r"|copySymbolBytes|copyInTwoWords"),
    ("walk 2 and removal, own code", r"removeUnneededProducts|removeProducts|UnneededSymbols"
                                     r"|appendMarked|tabsAtMost|productTabsAtMost|spanBetween"
                                     r"|addCapped|append_move"),
    ("the walks' calls into the library", r"pugi::xml_node::(child|child_value|next_sibling"
                                          r"|first_child|offset_debug|parent|type|name)\b"
                                          r"|symbolOf|symbolText"),
    ("writer (tool's own)", r"StockFileWriter|writeStockDocument|keepWhitespaceText"),
    ("loads and saves in the library", r"^\?\?\?$|pugi::"),
    ("copies and searches of the C library", r"__mem|__str|memcpy|memchr|memcmp|strlen"),
    ("the C library's file output", r"_IO_|fwrite|new_do_write"),
    ("the run's sequence", r"trimStockFile"),
    ("memory allocation", r"malloc|free|_int_|allocateBlock|deallocateBlock|operator new"
                          r"|operator delete"),
]


def read_cachegrind(path):
    """Function name -> {event: count}, and the totals."""
    events = []
    functions = {}
    current = None
    with open(path) as f:
        for line in f:
            if line.startswith("events:"):
                events = line.split()[1:]
            elif line.startswith("fn="):
                current = functions.setdefault(line[3:].rstrip("\n"), [0] * len(events))
            elif line[:1].isdigit() and current is not None:
                values = line.split()[1:]
                for i, value in enumerate(values):
                    current[i] += int(value)
    named = {name: dict(zip(events, counts)) for name, counts in functions.items()}
    totals = {event: sum(counts[event] for counts in named.values()) for event in events}
    return named, totals


def last_level_misses(counts):
    return counts.get("ILmr", 0) + counts.get("DLmr", 0) + counts.get("DLmw", 0)


def step_of(function):
    for step, pattern in STEPS:
        if re.search(pattern, function):
            return step
    return "other"


def steps(functions):
    """Step -> instructions."""
    totals = {}
    for function, counts in functions.items():
        step = step_of(function)
        totals[step] = totals.get(step, 0) + counts.get("Ir", 0)
    return totals


def smallest_faults(results, size):
    """Command -> (smallest page faults, smallest peak KiB) over its runs."""
    runs = {}
    path = "%s/%d.faults" % (results, size)
    with open(path) as f:
        for line in f:
            name, faults, kilobytes = line.split()
            runs.setdefault(name, []).append((int(faults), int(kilobytes)))
    return {name: (min(r[0] for r in each), min(r[1] for r in each))
            for name, each in runs.items()}


def smallest_times(results, size):
    """Command -> (smallest wall s, smallest user+system s), and the number of rounds."""
    times = {}
    paths = glob.glob("%s/%d.round*.json" % (results, size))
    for path in paths:
        with open(path) as f:
            for r in json.load(f)["results"]:
                wall, cpu = times.get(r["command"], (float("inf"), float("inf")))
                times[r["command"]] = (min(wall, r["times"][0]),
                                       min(cpu, r["user"] + r["system"]))
    return times, len(paths)


def millions(count):
    return "%.1f M" % (count / 1e6)


def report(results, size, target):
    counted = {}
    for path in sorted(glob.glob("%s/%d.*.cg" % (results, size))):
        name = path[len("%s/%d." % (results, size)):-len(".cg")]
        counted[name] = read_cachegrind(path)
    faults = smallest_faults(results, size)
    times, rounds = smallest_times(results, size)
    present = set(counted) | set(faults) | set(times)
    variants = sorted(n for n in present if n not in NAMES)
    names = [n for n in NAMES if n in present]
    names[1:1] = variants

    print("\n%d products: instructions and last-level misses by cachegrind (once each),"
          " page faults and peak memory the smallest of the runs, times the smallest of"
          " %d rounds" % (size, rounds))
    print("%-15s %15s %12s %11s %9s %8s %8s" %
          ("command", "instructions", "LL misses", "page faults", "peak MiB", "wall s", "cpu s"))

    def figure_of(name, figure):
        """A command's figure, or None when it was not measured."""
        if figure in ("instructions", "LL misses"):
            if name not in counted:
                return None
            totals = counted[name][1]
            return totals["Ir"] if figure == "instructions" else last_level_misses(totals)
        if figure in ("page faults", "peak KiB"):
            return faults[name][0 if figure == "page faults" else 1] if name in faults else None
        return times[name][0 if figure == "wall" else 1] if name in times else None

    def cell(value, form):
        return "-" if value is None else form.format(value)

    for name in names:
        peak = figure_of(name, "peak KiB")
        print("%-15s %15s %12s %11s %9s %8s %8s" %
              (name, cell(figure_of(name, "instructions"), "{:,}"),
               cell(figure_of(name, "LL misses"), "{:,}"),
               cell(figure_of(name, "page faults"), "{}"),
               cell(peak and peak / 1024, "{:.1f}"),
               cell(figure_of(name, "wall"), "{:.3f}"), cell(figure_of(name, "cpu"), "{:.3f}")))

    targets = TARGETS.get(size, {}) if target else {}
    figures = ("instructions", "LL misses", "page faults", "wall", "cpu")
    print("\nagainst the durable floor   instructions  LL misses  page faults   wall (min)   cpu (min)")
    for name in names:
        if name == BOTTOM:
            continue
        cells = []
        for figure in figures:
            top, bottom = figure_of(name, figure), figure_of(BOTTOM, figure)
            missed_here = (name, figure) in targets and top / bottom > targets[(name, figure)]
            cells.append("%12s" % "-" if top is None or bottom is None else
                         "%11.3f%s" % (top / bottom, "*" if missed_here else " "))
        print("%-26s %s" % (name, " ".join(cells)))
    if "lxml" in times and "tool" in times:
        print("lxml/tool, wall (min) %.2f" % (times["lxml"][0] / times["tool"][0]))
    missed = False
    for (name, figure), limit in sorted(targets.items()):
        ratio = figure_of(name, figure) / figure_of(BOTTOM, figure)
        missed = missed or ratio > limit
        print("target %-14s %-13s at most %.2f: %.3f %s" %
              (name, figure, limit, ratio, "met" if ratio <= limit else "MISSED"))
    if target:
        memory = figure_of("tool", "peak KiB") / figure_of("floor", "peak KiB")
        missed = missed or memory > MEMORY_LIMIT
        print("target tool/floor, peak memory at most %.2f: %.3f %s" %
              (MEMORY_LIMIT, memory, "met" if memory <= MEMORY_LIMIT else "MISSED"))

    shown = [n for n in names if n in counted and n not in ("load", "load-save", "plain-io")]
    if shown:
        by_step = {n: steps(counted[n][0]) for n in shown}
        order = [s for s, _ in STEPS] + ["other"]
        print("\ninstructions by step (by function; a function inlined into another counts"
              " with it)")
        print("%-42s" % "step" + "".join("%15s" % n for n in shown))
        for step in order:
            if any(by_step[n].get(step, 0) for n in shown):
                print("%-42s" % step + "".join("%15s" % millions(by_step[n].get(step, 0))
                                               for n in shown))
        for name in shown:
            if name == BOTTOM or BOTTOM not in counted:
                continue
            functions, bottom = counted[name][0], counted[BOTTOM][0]
            differences = sorted(((counts.get("Ir", 0) - bottom.get(f, {}).get("Ir", 0), f)
                                  for f, counts in functions.items()), reverse=True)
            print("\n%s against %s, the functions that differ most (instructions, LL misses)" %
                  (name, BOTTOM))
            for difference, function in differences[:12]:
                misses = (last_level_misses(functions[function]) -
                          last_level_misses(bottom.get(function, {})))
                print("%12s %12s  %s" % ("{:+,}".format(difference), "{:+,}".format(misses),
                                         function[:100]))
    return missed


def main():
    args = sys.argv[1:]
    results = args.pop(0)
    target = "--target" in args
    sizes = [int(a) for a in args if re.fullmatch(r"\d+", a)]
    missed = False
    for size in sizes:
        missed = report(results, size, target) or missed
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
