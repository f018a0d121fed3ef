#!/usr/bin/env python3
"""Crash safety: the tool killed at random moments of a large rewrite.

Whenever the tool dies, the stock file must be byte for byte the old file or the
new one; a killed run may leave its temporary file behind, nothing else, and the
next run that goes through removes it.

Usage: test_crash.py --exe PATH [unittest arguments]
"""

import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (END, LIST_NAME, STOCK_NAME, ToolTestCase,  # noqa: E402
                     is_temporary_name)

KILLS = 45


def large_stock(count):
    item = ("    <product id=\"%d\">\r\n      <symbol>P%07d</symbol>\r\n"
            "      <name>Produkt \u017c\u00f3\u0142ty &amp; niebieski nr %d</name>\r\n"
            "      <price currency=\"PLN\">%d.99</price>\r\n    </product>\r\n")
    body = "".join(item % (i, i, i, i % 500) for i in range(count))
    return ("<products>\r\n  <product_list>\r\n" + body + "  </product_list>\r\n</products>\r\n"
            ).encode("utf-8")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class CrashSafety(ToolTestCase):

    def setUp(self):
        super().setUp()
        if not harness.HOST.posix:
            self.skipTest("kills the process with SIGKILL")

    def test_killed_rewrite_leaves_old_or_new_file(self):
        old = large_stock(300000)
        self.assertGreater(len(old), 50 * 1024 * 1024)
        symbols = b"".join(b"P%07d\r\n" % i for i in range(0, 300000, 2))
        original = os.path.join(self.work, "original.xml")
        with open(original, "wb") as f:
            f.write(old)
        self.put(LIST_NAME, symbols)
        stock = self.path(STOCK_NAME)

        # The kills are aimed at fractions of the shortest run seen. On a shared
        # machine one run can take twice as long as the next, and kills aimed at a
        # slow run would mostly come after the work of the faster ones.
        duration = None
        for _ in range(3):
            shutil.copyfile(original, stock)
            started = time.monotonic()
            reference = self.run_tool(stdin=subprocess.DEVNULL, timeout=300)
            took = time.monotonic() - started
            duration = took if duration is None else min(duration, took)
            self.assertEqual(reference.returncode, 0)
        old_digest, new_digest = digest(original), digest(stock)
        self.assertNotEqual(old_digest, new_digest)

        random_delay = random.Random(2026)
        outcomes = {"old": 0, "new": 0}
        killed_while_working = 0
        console = os.path.join(self.work, "console.txt")
        for kill in range(KILLS):
            shutil.copyfile(original, stock)
            # Most within the work, some about its end, where the rename happens.
            fraction = random_delay.uniform(*((0, 0.8) if kill % 9 else (0.8, 1.2)))
            delay = fraction * duration
            with open(console, "wb") as out:
                # Standard input stays open, so a run that is done waits for its key.
                tool = subprocess.Popen(harness.HOST.command(), cwd=self.work,
                                        stdin=subprocess.PIPE, stdout=out,
                                        stderr=subprocess.DEVNULL)
                time.sleep(delay)
                tool.send_signal(signal.SIGKILL)
                tool.wait()
                tool.stdin.close()
            with open(console, "rb") as f:
                if END not in f.read():
                    killed_while_working += 1
                elif fraction < 1:
                    # The work took less than the delay: aim the next kills earlier.
                    duration = delay
            found = digest(stock)
            self.assertIn(found, (old_digest, new_digest))
            outcomes["old" if found == old_digest else "new"] += 1
            # What a kill leaves beside the stock file stays for the runs after it.
            for entry in os.listdir(self.folder):
                if entry not in (STOCK_NAME, LIST_NAME):
                    self.assertTrue(is_temporary_name(entry), entry)
        left = len(os.listdir(self.folder)) - 2
        # A run that goes through removes every temporary file that the kills left.
        shutil.copyfile(original, stock)
        last = self.run_tool(stdin=subprocess.DEVNULL, timeout=300)
        self.assertEqual((last.returncode, digest(stock)), (0, new_digest))
        self.assertEqual(last.entries, sorted([STOCK_NAME, LIST_NAME]))
        print("\n%d temporary files left by the kills, removed by the next run" % left,
              file=sys.stderr)
        print("\n%d kills (%d before the end of the work, which takes %.2f s): %s"
              % (KILLS, killed_while_working, duration, outcomes), file=sys.stderr)
        self.assertGreaterEqual(killed_while_working, 30)
        self.assertGreater(outcomes["old"], 0)


if __name__ == "__main__":
    harness.main()
