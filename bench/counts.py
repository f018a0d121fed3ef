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
--target, the targets of targets_for are checked at TARGET_SIZES, and the misses
per product at 3,000,000 against those at 1,000,000 where both were counted;
--huge-pages says that the kernel gives transparent huge pages.
"""

import glob
import json
import re
import sys

# The commands in the order of the tables; other builds of the tool follow `tool`.
NAMES = ["tool", "tool-keep-all", "floor-durable", "floor", "load", "load-save", "plain-io",
         "lxml", "xsltproc", "floor-sequence", "output-load", "walks", "walks-symbol-set",
         "walks-keep-all", "walks-symbol-set-keep-all", "byte-scan", "file-read"]
BOTTOM = "floor-durable"

# The floor of the run's own sequence (two loads of the stock file, and the save of
# the run's output with its durable write): the count of floor-sequence, which
# loads the stock file twice and then the output, which it saves, less that of
# output-load, which only loads the output.
SEQUENCE = "sequence floor"
SEQUENCE_PARTS = ("floor-sequence", "output-load")

# The walks floors: the sequence floor's loads and save with the least that each
# step between them must do (both walks reading every symbol through the library,
# the second left out when no symbol is marked, the copies into a list, the list's
# lines, a hash set of them and the look-ups, the moves), counted whole, each with the set it uses, the list it runs with and the
# command of the tool that it bounds. With the list of every symbol the sequence
# floor is the durable floor itself.
WALKS = [
    ("walks", "std::unordered_set", "tool"),
    ("walks-symbol-set", "SymbolSet", "tool"),
    ("walks-keep-all", "std::unordered_set", "tool-keep-all"),
    ("walks-symbol-set-keep-all", "SymbolSet", "tool-keep-all"),
]
# The tool's byte scan, which the walks floors leave out: byte-scan reads the stock
# file as the tool does and scans it, file-read only reads it.
SCAN = "byte scan"
SCAN_PARTS = ("byte-scan", "file-read")

# The figures judged, at each target size and for every shape of input:
# (command, figure, yardstick) -> limit on the ratio.
def targets_for(huge_pages):
    # Where the kernel gives huge pages the tool's file buffer takes them, and the
    # floors' buffers do not.
    faults = 0.85 if huge_pages else 1.03
    return {
        ("tool", "instructions", SEQUENCE): 1.06,
        ("tool", "instructions", BOTTOM): 0.95,
        ("tool-keep-all", "instructions", BOTTOM): 1.03,
        ("tool", "LL misses", BOTTOM): 1.08,
        ("tool-keep-all", "LL misses", BOTTOM): 1.20,
        ("tool", "page faults", BOTTOM): faults,
        ("tool-keep-all", "page faults", BOTTOM): faults,
    }


TARGET_SIZES = (200000, 1000000)
# At the largest size the misses a product may grow this much over those at
# 1,000,000 products.
LARGE, LARGE_GROWTH = 3000000, 0.03
# Peak memory, against the bare floor, which takes the least a run can.
MEMORY_LIMIT = 1.03

# The steps of a run, by the functions their instructions are counted in: the first
# pattern that matches a function's name takes it. The library's own functions that
# its exports do not name (the parser, the writer's internals) count as "???".
STEPS = [
    ("byte scan", r"scanStockBytes|Scanner::|searchAvx2|searchSse2|searchPlainly|appendPlainly"
                  r"|appendMask|codeUnitEncoding|doctypeBytes|losesDeclaredEncoding|codeUnitAt"),
    ("list read", r"appendSymbols|readNeededIDs|readWholeFile|listText|forEachLineFeed"
                  r"|readFloorLines"),
    ("list's other forms", r"otherForms|appendOtherForms|isUtf8|formFrom|formIn|isAscii"
                           r"|IDList::holds|keepListedCharacters|appendRead|appendNfc|normalizeFrom"
                           r"|isInert|readingOf|noteOwnBytes|utf8proc_"),
    ("the selection: hashing and probing",
     r"_Hash_bytes|findSlot|makeSymbolSet|markMissing|markUnneeded|containsSymbol|findUnneededIDs"
     r"|forEachHashed|symbolHash|hashOf|_Hashtable|makeFloorSet|markFloorUnneeded"),
    ("walk 1, own code and the lists' copies", r"readAllIDs|IDList::push_back|_M_append|GrowingArray"
                                               r"|copySymbolBytes|copyInTwoWords|readFloorSymbols"),
    ("walk 2 and removal, own code", r"removeUnneededProducts|removeProducts|UnneededSymbols"
                                     r"|removeFloorProducts"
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


def report(results, size, target, huge_pages):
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
    print("%-26s %15s %12s %11s %9s %8s %8s" %
          ("command", "instructions", "LL misses", "page faults", "peak MiB", "wall s", "cpu s"))

    def figure_of(name, figure):
        """A command's figure, or None when it was not measured."""
        if name == SEQUENCE:
            parts = [figure_of(part, figure) for part in SEQUENCE_PARTS]
            return None if None in parts or figure != "instructions" else parts[0] - parts[1]
        if name == SCAN:
            # Reading the file touches none of its bytes in user space, so that the
            # difference of the misses is the scan's too.
            parts = [figure_of(part, figure) for part in SCAN_PARTS]
            return (None if None in parts or figure not in ("instructions", "LL misses")
                    else parts[0] - parts[1])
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

    shown_names = [n for n in names if n not in SEQUENCE_PARTS + SCAN_PARTS]
    for name in names:
        peak = figure_of(name, "peak KiB")
        print("%-26s %15s %12s %11s %9s %8s %8s" %
              (name, cell(figure_of(name, "instructions"), "{:,}"),
               cell(figure_of(name, "LL misses"), "{:,}"),
               cell(figure_of(name, "page faults"), "{}"),
               cell(peak and peak / 1024, "{:.1f}"),
               cell(figure_of(name, "wall"), "{:.3f}"), cell(figure_of(name, "cpu"), "{:.3f}")))

    targets = targets_for(huge_pages) if target and size in TARGET_SIZES else {}
    figures = ("instructions", "LL misses", "page faults", "wall", "cpu")
    print("\nagainst the durable floor   instructions  LL misses  page faults   wall (min)   cpu (min)")
    for name in shown_names:
        if name == BOTTOM:
            continue
        cells = []
        for figure in figures:
            top, bottom = figure_of(name, figure), figure_of(BOTTOM, figure)
            limit = targets.get((name, figure, BOTTOM))
            missed_here = limit is not None and top / bottom > limit
            cells.append("%12s" % "-" if top is None or bottom is None else
                         "%11.3f%s" % (top / bottom, "*" if missed_here else " "))
        print("%-26s %s" % (name, " ".join(cells)))
    sequence = figure_of(SEQUENCE, "instructions")
    if sequence is not None:
        print("\n%s (%s less %s): %s instructions, %.3f of the durable floor's" %
              (SEQUENCE, SEQUENCE_PARTS[0], SEQUENCE_PARTS[1], "{:,}".format(sequence),
               sequence / figure_of(BOTTOM, "instructions")))
        if "tool" in counted:
            print("tool, instructions: %.3f of the sequence floor's" %
                  (figure_of("tool", "instructions") / sequence))
    walks_floors(figure_of)
    if "lxml" in times and "tool" in times:
        print("lxml/tool, wall (min) %.2f" % (times["lxml"][0] / times["tool"][0]))
    missed = False
    for (name, figure, yardstick), limit in targets.items():
        top, bottom = figure_of(name, figure), figure_of(yardstick, figure)
        if top is None or bottom is None:
            missed = True
            print("target %-14s %-13s against the %s: NOT MEASURED" % (name, figure, yardstick))
            continue
        ratio = top / bottom
        missed = missed or ratio > limit
        print("target %-14s %-13s at most %.2f of the %-13s: %.3f %s" %
              (name, figure, limit, yardstick, ratio, "met" if ratio <= limit else "MISSED"))
    if targets:
        memory = figure_of("tool", "peak KiB") / figure_of("floor", "peak KiB")
        missed = missed or memory > MEMORY_LIMIT
        print("target tool/floor, peak memory at most %.2f: %.3f %s" %
              (MEMORY_LIMIT, memory, "met" if memory <= MEMORY_LIMIT else "MISSED"))

    shown = [n for n in shown_names
             if n in counted and n not in ("load", "load-save", "plain-io")]
    walks = [name for name, _, _ in WALKS]
    if shown:
        by_step = {n: steps(counted[n][0]) for n in shown}
        order = [s for s, _ in STEPS] + ["other"]
        print("\ninstructions by step (by function; a function inlined into another counts"
              " with it)")
        widths = {n: max(15, len(n) + 2) for n in shown}
        print("%-42s" % "step" + "".join("%*s" % (widths[n], n) for n in shown))
        for step in order:
            if any(by_step[n].get(step, 0) for n in shown):
                print("%-42s" % step + "".join("%*s" % (widths[n], millions(by_step[n].get(step, 0)))
                                               for n in shown))
        for name in shown:
            if name == BOTTOM or BOTTOM not in counted or name in walks:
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


def walks_floors(figure_of):
    """Prints the walks floors against the sequence floor and the durable floor, alone
    and with the byte scan, and each against the tool's limit of instructions for
    the same list: the least that the tool's own steps can cost."""
    scan = figure_of(SCAN, "instructions")
    scan_misses = figure_of(SCAN, "LL misses")
    durable = figure_of(BOTTOM, "instructions")
    durable_misses = figure_of(BOTTOM, "LL misses")
    if scan is not None and durable is not None:
        sequence = figure_of(SEQUENCE, "instructions")
        print("\n%s alone (%s less %s): %s instructions, %s of the sequence floor's, %.3f of"
              " the durable floor's; %s LL misses, %.3f of the durable floor's" %
              (SCAN, SCAN_PARTS[0], SCAN_PARTS[1], "{:,}".format(scan),
               "-" if sequence is None else "%.3f" % (scan / sequence), scan / durable,
               "{:,}".format(scan_misses), scan_misses / durable_misses))
    rows = [row for row in WALKS if figure_of(row[0], "instructions") is not None]
    if not rows or durable is None or scan is None:
        return
    limits = targets_for(False)
    print("\nwalks floor (the sequence floor's loads and save, the least of each step between"
          " them), against its sequence floor (with the list of every symbol the durable"
          " floor) and the durable floor, alone and with the byte scan; * where it is above"
          " the limit of the tool it bounds")
    print("%-27s %-19s %14s %9s %9s %9s %9s %10s %10s %8s" %
          ("command", "set", "instructions", "/ its seq", "/ durable", "+scan/seq",
           "+scan/dur", "LL/durable", "+scan LL/d", "tool/it"))
    for name, set_name, tool in rows:
        walk = figure_of(name, "instructions")
        keep_all = tool == "tool-keep-all"
        own_sequence = durable if keep_all else figure_of(SEQUENCE, "instructions")
        limit = limits[(tool, "instructions", BOTTOM if keep_all else SEQUENCE)]
        misses = figure_of(name, "LL misses")
        tool_count = figure_of(tool, "instructions")

        def ratio(value, base, judged=False):
            if value is None or base is None:
                return "-"
            return "%.3f%s" % (value / base, "*" if judged and value / base > limit else "")

        print("%-27s %-19s %14s %9s %9s %9s %9s %10s %10s %8s" %
              (name, set_name, "{:,}".format(walk), ratio(walk, own_sequence, True),
               ratio(walk, durable), ratio(walk + scan, own_sequence, True),
               ratio(walk + scan, durable), ratio(misses, durable_misses),
               ratio(misses + scan_misses, durable_misses),
               ratio(tool_count, walk + scan)))


def misses_per_product(results, size, name):
    path = "%s/%d.%s.cg" % (results, size, name)
    return last_level_misses(read_cachegrind(path)[1]) / size


def large_size_growth(results):
    """Whether the misses a product at LARGE stay within LARGE_GROWTH of those at
    1,000,000; prints each."""
    missed = False
    for name in ("tool", "tool-keep-all"):
        before = misses_per_product(results, 1000000, name)
        after = misses_per_product(results, LARGE, name)
        growth = after / before - 1
        missed = missed or growth > LARGE_GROWTH
        print("target %-14s LL misses a product at %d within %d%% of 1,000,000's (%.1f):"
              " %.1f, %+.1f%% %s" % (name, LARGE, LARGE_GROWTH * 100, before, after,
                                     growth * 100, "met" if growth <= LARGE_GROWTH else "MISSED"))
    return missed


def main():
    args = sys.argv[1:]
    results = args.pop(0)
    target = "--target" in args
    huge_pages = "--huge-pages" in args
    sizes = [int(a) for a in args if re.fullmatch(r"\d+", a)]
    missed = False
    for size in sizes:
        missed = report(results, size, target, huge_pages) or missed
    if target and 1000000 in sizes and LARGE in sizes:
        print()
        missed = large_size_growth(results) or missed
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
