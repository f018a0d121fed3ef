#!/usr/bin/env python3
"""Power loss: what a power cut may leave of a rewrite, and what the next run does.

The leftover tests plant temporary files of the tool's own name shape (and files of
other shapes) beside the stock file: the next run removes the ones that no run holds
and nothing else. A run that is writing holds a lock on its temporary file; a second
process that holds it, and a real run stopped while it writes, keep theirs.

Linux only. The writer is stopped through tests/faultInjection.c, preloaded.

Usage: test_power_loss.py --exe PATH --preload LIBRARIES [unittest arguments]
"""

import argparse
import fcntl
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (END, LIST_NAME, STOCK_NAME, TEMPORARY_PREFIX, ToolTestCase,  # noqa: E402
                     is_temporary_name, products, removing, saved)

PRELOAD = None  # set from the command line
STOCK = products(b"A1", b"B2")
# The unnamed temporary file refused, as a file system without O_TMPFILE does: the
# replace goes through a named one.
NAMED = "open-unnamed:EOPNOTSUPP"


def ours(digits):
    return TEMPORARY_PREFIX + digits


class Leftovers(ToolTestCase):
    """Temporary files that a power cut left beside the stock file go with the next
    run; any other file, and one that a run is writing, stays."""

    def setUp(self):
        super().setUp()
        if not harness.HOST.posix:
            self.skipTest("the Windows side has tests of its own")
        self.put(STOCK_NAME, STOCK)
        self.put(LIST_NAME, b"A1\n")

    def assertRewritten(self, result, beside):
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(b"A1"))
        self.assertEqual(result.entries, sorted([STOCK_NAME, LIST_NAME, *beside]))

    def test_only_unheld_files_of_the_tools_shape_go(self):
        outside = os.path.join(self.work, "outside.xml")
        with open(outside, "wb") as f:
            f.write(STOCK)
        # Ours, and not held: they go.
        self.put(ours("0123456789ab"), saved(b"A1")[:10])
        self.put(ours("ffffffffffff"), b"")
        self.put(ours("000000000000"), STOCK)
        os.chmod(self.path(ours("000000000000")), 0o000)
        # Another shape, or not a regular file: they stay.
        stay = {
            ours("0123456789AB"): "file", ours("0123456789a"): "file",
            ours("0123456789abc"): "file", ours("0123456789ag"): "file",
            STOCK_NAME + ".tmp_0123456789ab": "file", LIST_NAME + ".tmp-0123456789ab": "file",
            "notes.txt": "file", ours("aaaaaaaaaaaa"): "folder",
            ours("bbbbbbbbbbbb"): "link", ours("cccccccccccc"): "pipe",
        }
        for name, kind in stay.items():
            if kind == "file":
                self.put(name, b"keep")
            elif kind == "folder":
                os.mkdir(self.path(name))
            elif kind == "link":
                os.symlink(outside, self.path(name))
            else:
                os.mkfifo(self.path(name))
        result = self.run_tool(timeout=30)
        self.assertRewritten(result, stay)
        with open(outside, "rb") as f:
            self.assertEqual(f.read(), STOCK)

    def test_a_file_held_as_a_writer_holds_it_stays(self):
        held = ours("abcdefabcdef")
        self.put(held, b"half")
        with open(self.path(held), "rb") as f:
            fcntl.flock(f.fileno(), fcntl.LOCK_EX)
            result = self.run_tool()
        self.assertRewritten(result, [held])
        # Once it is let go, the next run takes it away.
        self.assertRewritten(self.run_tool(stock=STOCK), [])

    def wait_stopped(self, process, seconds=60):
        for _ in range(seconds * 20):
            pid, status = os.waitpid(process.pid, os.WUNTRACED | os.WNOHANG)
            if pid != 0:
                self.assertTrue(os.WIFSTOPPED(status), "ended with status %d" % status)
                return
            time.sleep(0.05)
        self.fail("the writer did not stop at its step")

    def test_a_run_stopped_while_writing_keeps_its_file(self):
        # Named, the file is seen from its creation; unnamed, from its naming just
        # before it is closed and renamed.
        for form, failure, stop_at in (("named", NAMED, "write"), ("unnamed", "", "close")):
            with self.subTest(form):
                self.put(STOCK_NAME, STOCK)
                writer = subprocess.Popen(
                    harness.HOST.command(), cwd=self.work, stdin=subprocess.PIPE,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    env={**os.environ, "LD_PRELOAD": PRELOAD, "STOCK_TRIM_FAIL": failure,
                         "STOCK_TRIM_FAIL_PATH": "Desktop/xml", "STOCK_TRIM_FAIL_STOP": stop_at})
                try:
                    self.wait_stopped(writer)
                    writing = [e for e in os.listdir(self.folder) if is_temporary_name(e)]
                    self.assertEqual(len(writing), 1, os.listdir(self.folder))
                    self.assertRewritten(self.run_tool(), writing)
                    writer.send_signal(signal.SIGCONT)
                    out, err = writer.communicate(b"", timeout=60)
                finally:
                    if writer.poll() is None:
                        writer.kill()
                        writer.wait()
                self.assertEqual((writer.returncode, err), (0, b""))
                self.assertEqual(out, removing(1) + b"\n" + END + b"\n" + harness.HOST.pause_prompt)
                with open(self.path(STOCK_NAME), "rb") as f:
                    self.assertEqual(f.read(), saved(b"A1"))
                self.assertEqual(sorted(os.listdir(self.folder)), sorted([STOCK_NAME, LIST_NAME]))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--preload", required=True)
    known, rest = parser.parse_known_args()
    PRELOAD = os.path.abspath(known.preload)
    sys.argv = [sys.argv[0], *rest]
    harness.main()
