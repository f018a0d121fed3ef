#!/usr/bin/env python3
"""Hostile and broken inputs, and inputs at sizes no shop would send on purpose.

Each case must end normally: no crash, no hang, the usual messages, and the stock
file unchanged wherever it could not be read whole.

Usage: test_hostile.py --exe PATH [unittest arguments]
"""

import os
import random
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (END, LIST_MESSAGE, LIST_NAME, READ_FAILED, STOCK_NAME,  # noqa: E402
                     WRITE_FAILED, ToolTestCase, check_lists_refused, file_size_limit,
                     products, removing, saved)

CHUNK = 1 << 20


def junk(size, seed):
    data = random.Random(seed).randbytes(size)
    # Binary junk without a "<" can never hold an element.
    return data.replace(b"<", b"\xff")


def nested(depth, symbol):
    """A product holding `depth` nested elements."""
    return (b"<products><product_list><p><symbol>" + symbol + b"</symbol>" + b"<n>" * depth
            + b"</n>" * depth + b"</p></product_list></products>")


# A UTF-16 list of 160 KiB, more than any buffer for short strings holds.
LONG_UTF16 = b"\xff\xfe" + ("S\n" * 40000).encode("utf-16-le")


def very_deep():
    """A depth that no stack of one frame per level survives; Wine is slower."""
    return 1000000 if harness.HOST.posix else 300000


def nested_saved(depth):
    """The chunks of the saved form of nested(depth, ...), a tab per level."""
    yield b'<?xml version="1.0"?>\n<products>\n\t<product_list>\n\t\t<p>\n\t\t\t<symbol>A1</symbol>\n'
    for level in range(depth - 1):
        yield b"\t" * (level + 3) + b"<n>\n"
    yield b"\t" * (depth + 2) + b"<n />\n"
    for level in reversed(range(depth - 1)):
        yield b"\t" * (level + 3) + b"</n>\n"
    yield b"\t\t</p>\n\t</product_list>\n</products>\n"


class HostileInput(ToolTestCase):

    def assertFileIs(self, path, chunks):
        """Compares a large file with the concatenation of `chunks`, a piece at a time."""
        expected = b""
        with open(path, "rb") as f:
            for chunk in chunks:
                expected += chunk
                if len(expected) >= CHUNK:
                    self.assertEqual(f.read(len(expected)), expected)
                    expected = b""
            self.assertEqual(f.read(), expected)

    def test_unreadable_stock_files_are_left_alone(self):
        # name: (stock file, count reported from what was parsed before the fault)
        cases = {
            "BinaryJunk": (junk(64 * 1024, 1), 0),
            "NulBytesOnly": (b"\0" * 1000, 0),
            "ElementThenJunk": (products(b"A1", b"B2") + b"<" + junk(1000, 2), 2),
            "UnclosedDeepNesting": (b"<products><product_list><p>" + b"<n>" * 20000, 1),
        }
        for name, (stock, count) in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock, symbols=b"C3\n")
                self.assertReadRefused(result, count, stock)

    def test_utf16_without_byte_order_mark(self):
        for codec in ("utf-16-le", "utf-16-be"):
            with self.subTest(codec):
                stock = products(b"A1", b"B2").decode().encode(codec)
                result = self.run_tool(stock=stock, symbols=b"A1\n")
                self.assertRun(result, [removing(1), END])
                self.assertEqual(result.stock, saved(b"A1"))

    def test_deeply_nested_product_removed(self):
        for depth in (20000, very_deep()):
            with self.subTest(depth=depth):
                stock = nested(depth, b"B2")[:-len(b"</product_list></products>")] + \
                    b"<p><symbol>A1</symbol></p></product_list></products>"
                result = self.run_tool(stock=stock, symbols=b"A1\n")
                self.assertRun(result, [removing(1), END])
                self.assertEqual(result.stock, saved(b"A1").replace(b"<product>", b"<p>")
                                 .replace(b"</product>", b"</p>"))

    def test_deeply_nested_product_kept_that_no_disk_holds(self):
        # Its saved form has a tab per level on every line: about depth ** 2 bytes, a
        # terabyte at a million levels. The run refuses it before writing anything.
        depth = very_deep()
        stock = nested(depth, b"A1")
        # name: (preexec function, or None; the size of a file system mounted on the
        # folder in MiB, or None)
        cases = {"FileSizeLimit": (file_size_limit(1 << 30), None), "FreeSpace": (None, 64)}
        for name, (preexec, mount_size) in cases.items():
            with self.subTest(name):
                if preexec is not None and not harness.HOST.posix:
                    self.skipTest("no file-size limit on Windows")
                if mount_size is not None:
                    self.mount_small_file_system(mount_size)
                self.put(STOCK_NAME, stock)
                self.put(LIST_NAME, b"A1\n")
                result, written = self.run_counting_writes(preexec)
                self.assertRun(result, [removing(0), WRITE_FAILED, END])
                self.assertUnchanged(result, stock)
                if written is not None:
                    self.assertLess(written, 1 << 20)

    def mount_small_file_system(self, size):
        """Mounts a file system of `size` MiB on the folder, for this test only."""
        harness.mount_small_file_system(self, self.folder, size)

    def run_counting_writes(self, preexec_fn):
        """Runs the tool on the files in place; returns its Result and the number of
        bytes it wrote (None where the system does not tell), read while it waits."""
        tool = subprocess.Popen(harness.HOST.command(), cwd=self.work, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=preexec_fn)
        try:
            prompt = harness.HOST.pause_prompt.rstrip(b"\n")
            out = b""
            while not out.rstrip(b"\r\n").endswith(prompt):
                chunk = os.read(tool.stdout.fileno(), 4096)
                self.assertTrue(chunk, out)
                out += chunk
            written = None
            if harness.HOST.posix:
                with open("/proc/%d/io" % tool.pid) as io:
                    written = int(dict(line.split(": ") for line in io)["wchar"])
            rest, err = tool.communicate(b"", timeout=300)
        finally:
            if tool.poll() is None:
                tool.kill()
                tool.wait()
        stock_path = self.path(STOCK_NAME)
        with open(stock_path, "rb") as f:
            after = f.read()
        return harness.Result(tool.returncode, harness.HOST.console(out + rest),
                              harness.HOST.console(err), after,
                              sorted(os.listdir(self.folder))), written

    def test_deep_nesting_saved_byte_for_byte(self):
        # The saved file grows with the square of the depth: about 400 MB here.
        depth = 20000
        self.put(STOCK_NAME, nested(depth, b"A1"))
        self.put(LIST_NAME, b"A1\n")
        result = self.run_large()
        self.assertRun(result, [removing(0), END])
        self.assertFileIs(self.path(STOCK_NAME), nested_saved(depth))

    def test_text_node_of_100_megabytes(self):
        text = b"x&amp;y " * (100 * CHUNK // 8)
        self.put(STOCK_NAME, b"<products><product_list><p><symbol>A1</symbol><d>" + text
                 + b"</d></p><p><symbol>B2</symbol></p></product_list></products>")
        self.put(LIST_NAME, b"A1\n")
        result = self.run_large()
        self.assertRun(result, [removing(1), END])
        head = b'<?xml version="1.0"?>\n<products>\n\t<product_list>\n\t\t<p>\n\t\t\t<symbol>A1</symbol>\n\t\t\t<d>'
        tail = b"</d>\n\t\t</p>\n\t</product_list>\n</products>\n"
        self.assertFileIs(self.path(STOCK_NAME),
                          [head] + [b"x&amp;y " * (CHUNK // 8)] * 100 + [tail])

    def run_large(self):
        """Runs the tool on the files in place, without reading the stock file back."""
        done = subprocess.run(harness.HOST.command(), cwd=self.work, input=b"",
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        return harness.Result(done.returncode, harness.HOST.console(done.stdout),
                              harness.HOST.console(done.stderr))

    def test_out_of_memory_keeps_the_file(self):
        # The run is given ever more address space, from just enough to start it to
        # enough for the whole run. Long symbols make the lists and the sets large
        # beside the loaded document, so that some limits let the load through and
        # stop the run in them.
        if not harness.HOST.posix:
            self.skipTest("needs an address-space limit")
        with open(harness.HOST.exe, "rb") as exe:
            if b"__asan_init" in exe.read():
                self.skipTest("AddressSanitizer reserves more address space than the limit")
        start = self.least_address_space()
        symbols = [b"%07d" % i * 150 for i in range(4000)]
        stock = products(*symbols)
        listed = symbols[::2]
        self.put(LIST_NAME, b"\n".join(listed))
        removed = removing(len(symbols) - len(listed))
        # name: (lines before END, or None for a run that rewrote the file)
        outcomes = {"NoLoadNoList": [READ_FAILED, READ_FAILED],
                    "NoLoad": [READ_FAILED, removing(0), READ_FAILED],
                    "NoLists": [READ_FAILED], "NoSecondLoad": [removed, READ_FAILED],
                    "NoRewrite": [removed, WRITE_FAILED], "Done": None}
        seen = []  # the outcomes met, each once per run of limits giving it
        outcome = None
        mib = 1 << 20
        for limit in range(start, 400 * mib, mib // 4):
            self.put(STOCK_NAME, stock)
            done = self.run_limited(limit)
            with self.subTest(limit=limit):
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, b"")
                ending = END + b"\n" + harness.HOST.pause_prompt
                self.assertTrue(done.stdout.endswith(ending), done.stdout)
                lines = done.stdout[:-len(ending)].split(b"\n")[:-1]
                with open(self.path(STOCK_NAME), "rb") as f:
                    after = f.read()
                outcome = [name for name, before in outcomes.items()
                           if lines == (before or [removed])]
                self.assertEqual(len(outcome), 1, done.stdout)
                self.assertEqual(after, saved(*listed) if outcome == ["Done"] else stock)
                self.assertEqual(sorted(os.listdir(self.folder)),
                                 sorted([LIST_NAME, STOCK_NAME]))
            outcome = outcome[0] if len(outcome) == 1 else "Unexpected"
            if not seen or seen[-1] != outcome:
                seen.append(outcome)
            if outcome == "Done":
                break
        print("\nin the order of growing limits: %s" % seen, file=sys.stderr)
        self.assertIn("NoLists", seen)
        self.assertEqual(seen[-1], "Done")

    def run_limited(self, address_space):
        return subprocess.run(["prlimit", "--as=%d" % address_space, *harness.HOST.command()],
                              cwd=self.work, input=b"", stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)

    def least_address_space(self):
        """The least address space, in steps of 64 KiB, in which the tool runs through
        without any file; with less, the loader or the C++ runtime itself fails (an
        exception that the runtime has no memory for ends the process)."""
        for limit in range(1 << 20, 64 << 20, 1 << 16):
            done = self.run_limited(limit)
            if done.returncode == 0 and done.stdout.endswith(END + b"\n" +
                                                             harness.HOST.pause_prompt):
                return limit
        self.fail("the tool does not run in 64 MiB")

    def test_large_and_odd_symbol_lists(self):
        stock = products(b"A1", b"B2", b"C3")
        million = b"".join(b"S%07d\r\n" % i for i in range(1000000)) + b"B2\r\n"
        # name: (symbol list, symbols kept)
        cases = {
            "MillionLines": (million, [b"B2"]),
            "SingleLineOf10Megabytes": (b"A" * (10 * CHUNK) + b"\nC3", [b"C3"]),
            # Without Ctrl+Z, which would end the list there, and NUL, which makes it
            # unreadable.
            "BinaryJunk": (junk(CHUNK, 3).translate(None, b"\x1a\0") + b"\nA1\n", [b"A1"]),
            "Utf16MillionLines": (b"\xff\xfe" + million.decode().encode("utf-16-le"), [b"B2"]),
            "Utf16EndsInSurrogatePair": (LONG_UTF16 + "B2\n\U0001F600".encode("utf-16-le"),
                                         [b"B2"]),
        }
        for name, (symbols, kept) in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock, symbols=symbols)
                self.assertRun(result, [removing(3 - len(kept)), END])
                self.assertEqual(result.stock, saved(*kept))

    def test_binary_symbol_lists_are_refused(self):
        stock = products(b"A1", b"B2", b"C3")
        # name: symbol list
        cases = {
            "NulBytes": b"A\0" + b"1\n\0\nC3\0\nB2\n",
            "BinaryJunk": junk(CHUNK, 3).replace(b"\x1a", b"") + b"\nA1\n",
            "Utf16MarkThenJunk": b"\xff\xfe" + junk(CHUNK, 4),
            # Longer than any buffer of 64 KiB, and ending in half a surrogate pair.
            "Utf16EndsInHighSurrogate": LONG_UTF16 + "A1\n".encode("utf-16-le") + b"\x3d\xd8",
            "Utf16BigEndianEndsInHighSurrogate": b"\xfe\xff"
            + ("S\n" * 40000 + "A1\n").encode("utf-16-be") + b"\xd8\x3d",
            "Utf16EndsInLowSurrogate": LONG_UTF16 + "A1\n".encode("utf-16-le") + b"\x00\xdc",
            # Exactly 65,536 bytes, one read chunk, the last two half a pair: a decoder
            # that looks for the other half reads past the end (seen in the
            # sanitizer build).
            "Utf16OfOneChunkEndsInHighSurrogate": b"\xff\xfe"
            + ("S\n" * 16383).encode("utf-16-le") + b"\x3d\xd8",
        }
        self.assertEqual(len(cases["Utf16OfOneChunkEndsInHighSurrogate"]), 65536)
        check_lists_refused(self, stock, cases)

    def test_folders_and_pipes_instead_of_files(self):
        stock = products(b"A1", b"B2")
        # name: (what stands at the stock file's path, at the symbol list's path)
        cases = {
            "StockFolder": ("folder", "file"), "ListFolder": ("file", "folder"),
            "BothFolders": ("folder", "folder"), "StockPipe": ("pipe", "file"),
            "ListPipe": ("file", "pipe"),
        }
        for name, (stock_kind, list_kind) in cases.items():
            with self.subTest(name):
                self.make(STOCK_NAME, stock_kind, stock)
                self.make(LIST_NAME, list_kind, b"A1\n")
                result = self.run_tool(timeout=30)
                stock_read = stock_kind == "file"
                list_read = list_kind == "file"
                lines = [] if stock_read else [READ_FAILED]
                lines += [removing(0)]
                lines += [] if stock_read or not list_read else [READ_FAILED]
                self.assertRun(result, lines + [END], stderr=b"" if list_read else LIST_MESSAGE)
                if stock_read:
                    self.assertEqual(result.stock, saved(b"A1") if list_read else stock)

    def make(self, entry, kind, content):
        self.remove(entry)
        if kind == "folder":
            os.mkdir(self.path(entry))
        elif kind == "pipe":
            if not hasattr(os, "mkfifo"):
                self.skipTest("Windows has no named pipes among its files")
            os.mkfifo(self.path(entry))
        else:
            self.put(entry, content)

    def remove(self, entry):
        path = self.path(entry)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)

    def test_folder_that_does_not_exist(self):
        shutil.rmtree(self.folder)
        result = self.run_tool()
        self.assertRun(result, [READ_FAILED, removing(0), END], stderr=LIST_MESSAGE)
        self.assertFalse(os.path.exists(self.folder))


if __name__ == "__main__":
    harness.main()
