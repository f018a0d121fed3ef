#!/usr/bin/env python3
"""End-to-end tests of a closed console: output that nobody reads any more neither
stops the run nor changes its exit status.

Usage: test_console.py --exe PATH [unittest arguments]
"""

import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import LIST_NAME, STOCK_NAME, ToolTestCase, products, saved  # noqa: E402

class ClosedConsole(ToolTestCase):
    """Output that nobody reads any more neither stops the run nor changes its status."""

    def test_run_goes_on_when_a_console_stream_is_closed(self):
        stock = products(b"A1", b"B2")
        # name: (symbol list, the stream whose reader is gone, stock file after the run)
        cases = {
            "StandardOutput": (b"A1\n", "stdout", saved(b"A1")),
            # The list is missing, so its message goes to the closed stream.
            "StandardError": (None, "stderr", stock),
        }
        for name, (symbols, closed, after) in cases.items():
            with self.subTest(name):
                for entry in os.listdir(self.folder):
                    os.remove(self.path(entry))
                self.put(STOCK_NAME, stock)
                if symbols is not None:
                    self.put(LIST_NAME, symbols)
                reader, writer = os.pipe()
                os.close(reader)
                streams = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, closed: writer}
                # SIGPIPE at its default would end a process that writes to the pipe
                # (Windows has no such signal, and no preexec function).
                default_sigpipe = lambda: signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # noqa: E731
                tool = subprocess.run(harness.HOST.command(), cwd=self.work,
                                      stdin=subprocess.DEVNULL, timeout=60,
                                      preexec_fn=default_sigpipe if os.name != "nt" else None,
                                      **streams)
                os.close(writer)
                self.assertEqual(tool.returncode, 0)
                if closed == "stdout":
                    self.assertEqual(tool.stderr, b"")
                else:
                    self.assertEqual(harness.HOST.console(tool.stdout),
                                     harness.removing(0) + b"\n" + harness.END + b"\n"
                                     + harness.HOST.pause_prompt)
                with open(self.path(STOCK_NAME), "rb") as f:
                    self.assertEqual(f.read(), after)
                self.assertEqual(len(os.listdir(self.folder)), 2 if symbols else 1)


if __name__ == "__main__":
    harness.main()
