#!/usr/bin/env python3
"""End-to-end tests of what only the Windows build shows: the command interpreter's
"pause", the replace of an existing file through the Windows file API, and symbol
lists as Windows editors write them. Run with --host wine.

Usage: test_windows.py --exe PATH --host wine [unittest arguments]
"""

import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import LIST_NAME, STOCK_NAME, ToolTestCase  # noqa: E402
from test_run import END, WRITE_FAILED, file_size_limit, products, removing, saved  # noqa: E402


class WindowsTestCase(ToolTestCase):

    def setUp(self):
        super().setUp()
        if harness.HOST.posix:
            self.skipTest("for the Windows executable")


class Pause(WindowsTestCase):
    """The final "pause" waits while its input is open and returns once it ends."""

    def test_waits_until_a_key_or_the_end_of_input(self):
        # name: what the run's standard input does once the tool waits
        cases = {"Ends": None, "OneKey": b"x"}
        for name, key in cases.items():
            with self.subTest(name):
                self.put(STOCK_NAME, products(b"A1", b"B2"))
                self.put(LIST_NAME, b"A1\r\n")
                tool = subprocess.Popen(harness.HOST.command(), cwd=self.work,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
                try:
                    out = b""
                    while not out.endswith(b"END\r\n"):
                        chunk = tool.stdout.read1(100)
                        self.assertTrue(chunk, "the tool ended before END: %r" % out)
                        out += chunk
                    try:
                        tool.wait(timeout=1)
                    except subprocess.TimeoutExpired:
                        pass
                    self.assertIsNone(tool.poll(), "the tool did not wait")
                    if key is None:
                        tool.stdin.close()
                    else:
                        # The input stays open: the key alone ends the wait.
                        tool.stdin.write(key)
                        tool.stdin.flush()
                    tool.wait(timeout=30)
                    rest = tool.stdout.read()
                    err = tool.stderr.read()
                finally:
                    if tool.poll() is None:
                        tool.kill()
                        tool.wait()
                    for stream in (tool.stdin, tool.stdout, tool.stderr):
                        stream.close()
                self.assertEqual(harness.HOST.console(out + rest),
                                 removing(1) + b"\n" + END + b"\n" + harness.HOST.pause_prompt)
                self.assertEqual(err, b"")
                self.assertEqual(tool.returncode, 0)

    def test_no_input_at_all(self):
        result = self.run_tool(stock=products(b"A1"), symbols=b"A1\r\n",
                               stdin=subprocess.DEVNULL)
        self.assertRun(result, [removing(0), END])


class ReplaceExistingFile(WindowsTestCase):
    """The new stock file replaces the old one, which the C runtime's rename refuses."""

    def test_replaces_existing_file_again_and_again(self):
        self.put(STOCK_NAME, products(b"A1", b"B2", b"C3"))
        # A second name for the old file, outside the folder, shows whether the old
        # file was written in place or replaced by a new one.
        old = os.path.join(os.path.dirname(self.folder), "old-" + STOCK_NAME)
        self.addCleanup(lambda: os.path.exists(old) and os.remove(old))
        for symbols, kept in ((b"A1\r\nC3\r\n", [b"A1", b"C3"]), (b"C3\r\n", [b"C3"])):
            with self.subTest(symbols=symbols):
                if os.path.exists(old):
                    os.remove(old)
                os.link(self.path(STOCK_NAME), old)
                with open(old, "rb") as f:
                    before = f.read()
                result = self.run_tool(symbols=symbols)
                self.assertRun(result, [removing(1), END])
                self.assertEqual(result.stock, saved(*kept))
                self.assertEqual(result.entries, [STOCK_NAME, LIST_NAME])
                with open(old, "rb") as f:
                    self.assertEqual(f.read(), before)

    def test_failed_replace_keeps_the_old_file(self):
        stock = products(*[b"P%05d" % i for i in range(3000)])
        listed = b"".join(b"P%05d\r\n" % i for i in range(0, 3000, 2))
        # name: (preparation of the stock file, limit on the size of files written)
        cases = {
            # Windows' read-only attribute: the file is not to be replaced.
            "ReadOnlyAttribute": (lambda path: os.chmod(path, 0o444), None),
            # A full disk in the middle of the new file.
            "WriteFailsMidway": (None, 32 * 1024),
        }
        for name, (prepare, limit) in cases.items():
            with self.subTest(name):
                self.put(STOCK_NAME, stock)
                if prepare:
                    prepare(self.path(STOCK_NAME))
                # Wine is a Linux process, which SIGXFSZ at its default would end; a
                # Windows program knows no such signal and cannot ignore it.
                limited = file_size_limit(limit, signal.SIG_IGN) if limit else None
                result = self.run_tool(symbols=listed, preexec_fn=limited)
                os.chmod(self.path(STOCK_NAME), 0o644)
                self.assertRun(result, [removing(1500), WRITE_FAILED, END])
                self.assertEqual(result.stock, stock)
                self.assertEqual(result.entries, [STOCK_NAME, LIST_NAME])


class WindowsSymbolList(ToolTestCase):
    """A list as Windows editors save it gives the same symbols as a plain one."""

    def test_editor_forms_give_the_same_symbols(self):
        polish = "\u017b\u00f3\u0142w"  # a symbol beyond ASCII, UTF-8 in the stock file
        stock = products(b"A1", b"B2", polish.encode(), b"D4")
        text = "A1\r\n" + polish + "\r\n"
        # name: symbol list
        cases = {
            "Plain": ("A1\n" + polish + "\n").encode(),
            "CarriageReturnLineFeeds": text.encode(),
            "NotepadWithByteOrderMark": b"\xef\xbb\xbf" + text.encode(),
            # Old DOS editors end the text with Ctrl+Z; what follows is not read.
            "CtrlZAfterTheText": text.encode() + b"\x1aB2\r\nD4\r\n",
            # Notepad's "UTF-16 LE", Excel's "Unicode Text", PowerShell 5.1's ">".
            "Utf16LittleEndian": b"\xff\xfe" + text.encode("utf-16-le"),
            "Utf16BigEndian": b"\xfe\xff" + (text + "\x1aB2").encode("utf-16-be"),
        }
        for name, symbols in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock, symbols=symbols)
                self.assertRun(result, [removing(2), END])
                self.assertEqual(result.stock, saved(b"A1", polish.encode()))


if __name__ == "__main__":
    harness.main()
