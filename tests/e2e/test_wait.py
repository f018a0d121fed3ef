#!/usr/bin/env python3
"""End-to-end tests of the final wait: one key on a terminal, the end of any other
input, and the terminal left as it was, also when a signal ends the wait.

Usage: test_wait.py --exe PATH [unittest arguments]
"""

import os
import pty
import signal
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import END, LIST_NAME, STOCK_NAME, ToolTestCase, products, removing  # noqa: E402

class FinalWait(ToolTestCase):
    """The run ends by waiting for one key, and then exits with status 0."""

    def setUp(self):
        super().setUp()
        if not harness.HOST.posix:
            self.skipTest("the terminal is a POSIX one")

    def test_input_that_is_closed_or_at_its_end(self):
        # name: standard input for the run
        cases = {"AtEnd": b"", "OneByte": b"x", "Closed": subprocess.DEVNULL}
        for name, stdin in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=products(b"A1"), symbols=b"A1\n", stdin=stdin,
                                       preexec_fn=(lambda: os.close(0)) if name == "Closed" else None)
                self.assertRun(result, [removing(0), END])

    def test_terminal_waits_for_one_key_and_is_left_as_it_was(self):
        for key in (b"x", b"\x03", b"\x1b[A"):
            with self.subTest(key=key):
                tool, master, slave, before, out = self.start_on_terminal()
                os.write(master, key)
                rest, err = tool.communicate(timeout=10)
                self.assertEqual(out + rest, self.OUTPUT + b"\n")
                self.assertEqual(err, b"")
                self.assertEqual(tool.returncode, 0)
                self.assertEqual(termios.tcgetattr(slave), before)
                # Nothing was echoed, and nothing of the key is left for the next program.
                os.set_blocking(master, False)
                with self.assertRaises(BlockingIOError):
                    os.read(master, 100)
                os.set_blocking(slave, False)
                with self.assertRaises(BlockingIOError):
                    os.read(slave, 100)

    def test_signal_during_the_wait_leaves_the_terminal_as_it_was(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number.name):
                tool, _, slave, before, out = self.start_on_terminal()
                tool.send_signal(number)
                rest, err = tool.communicate(timeout=10)
                self.assertEqual(out + rest, self.OUTPUT)
                self.assertEqual(err, b"")
                # Ended by the signal itself, as it would have without the tool's handler.
                self.assertEqual(tool.returncode, -number)
                self.assertEqual(termios.tcgetattr(slave), before)

    def test_signal_ignored_at_the_start_stays_ignored_during_the_wait(self):
        # As under nohup: the hang-up is ignored, and the wait goes on until a key.
        tool, master, slave, before, out = self.start_on_terminal(ignored=signal.SIGHUP)
        tool.send_signal(signal.SIGHUP)
        time.sleep(0.3)
        self.assertIsNone(tool.poll(), "the tool ended on an ignored SIGHUP")
        os.write(master, b"x")
        rest, err = tool.communicate(timeout=10)
        self.assertEqual(out + rest, self.OUTPUT + b"\n")
        self.assertEqual(err, b"")
        self.assertEqual(tool.returncode, 0)
        self.assertEqual(termios.tcgetattr(slave), before)

    OUTPUT = removing(0) + b"\n" + END + b"\n" + harness.KEY_PROMPT

    def start_on_terminal(self, ignored=None):
        """Starts the tool with a pty as its input and waits for its prompt. Returns the
        process, both ends of the pty, the terminal's settings before the run and the
        output so far. The signals that end a process are at their default, but for
        `ignored`, which the tool starts with ignored."""
        self.put(STOCK_NAME, products(b"A1"))
        self.put(LIST_NAME, b"A1\n")
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        before = termios.tcgetattr(slave)

        def default_signals():
            for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
                signal.signal(number, signal.SIG_IGN if number == ignored else signal.SIG_DFL)
        tool = subprocess.Popen(harness.HOST.command(), cwd=self.work, stdin=slave,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=default_signals)
        self.addCleanup(self.stop, tool)
        out = b""
        while not out.endswith(harness.KEY_PROMPT):
            chunk = tool.stdout.read1(100)
            self.assertTrue(chunk, "the tool ended before its prompt")
            out += chunk
        time.sleep(0.3)
        self.assertIsNone(tool.poll(), "the tool did not wait for a key")
        return tool, master, slave, before, out

    @staticmethod
    def stop(tool):
        if tool.poll() is None:
            tool.kill()
        tool.communicate()


if __name__ == "__main__":
    harness.main()
