#!/usr/bin/env python3
"""End-to-end tests of what only the Windows build shows: the command interpreter's
"pause", the replace of an existing file through the Windows file API (other programs
holding it, its attributes, owner and access rules, links), and symbol lists as
Windows editors write them. Run with --host wine.

Small Windows programs in windows/ play the other programs; they are built here
with the MinGW-w64 C compiler on PATH.

Usage: test_windows.py --exe PATH --host wine [unittest arguments]
"""

import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (END, LIST_MESSAGE, LIST_NAME, NOBODY, READ_FAILED,  # noqa: E402
                     STOCK_NAME, TEMPORARY_PATTERN, TEMPORARY_PREFIX, WRITE_FAILED,
                     ToolTestCase, as_user, file_size_limit, is_temporary_name, products,
                     removing, saved)
from test_crash import large_stock  # noqa: E402

HELPER_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "windows")
_helpers = {}


def helper(name):
    """The path of the helper program windows/NAME.c, built on first use."""
    if name not in _helpers:
        if not _helpers:
            folder = tempfile.mkdtemp(prefix="stock-trim-helpers-")
            atexit.register(shutil.rmtree, folder, True)
            _helpers[None] = folder
        exe = os.path.join(_helpers[None], name + ".exe")
        subprocess.run(["x86_64-w64-mingw32-gcc", "-municode", "-O", "-o", exe,
                        os.path.join(HELPER_SOURCES, name + ".c"), "-ladvapi32", "-lversion"],
                       check=True)
        _helpers[name] = exe
    return _helpers[name]


def windows_path(name):
    """The Windows name of file `name` in the folder of the fixed paths."""
    return "\\".join(harness.XML_FOLDER.split("/") + [name])


def run_windows(*command):
    """Runs a Windows program under Wine; returns its standard output as text."""
    done = subprocess.run([harness.HOST.wine, *command], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, check=True, timeout=60)
    return done.stdout.decode("utf-8", "replace")


class WindowsTestCase(ToolTestCase):

    def setUp(self):
        super().setUp()
        if harness.HOST.posix:
            self.skipTest("for the Windows executable")

    def run_while_held(self, *arguments, until_released=False, env=None):
        """Runs the tool, with `env` added to its environment, while holdOpen, given
        `arguments`, holds a file; with `until_released`, then waits for holdOpen to
        let go of it. Returns the run's result and whether the file was still held
        once the run was over (the tool did not wait for it)."""
        holder = subprocess.Popen([harness.HOST.wine, helper("holdOpen"), *arguments],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline(), b"held\r\n")
            result = self.run_tool(env=env)
            still_held = holder.poll() is None
            if until_released:
                holder.wait(timeout=30)
                self.assertEqual(holder.stdout.read(), b"released\r\n")
        finally:
            if holder.poll() is None:
                holder.kill()
                holder.wait()
            holder.stdout.close()
        return result, still_held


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
                    while not out.endswith(END + b"\r\n"):
                        chunk = tool.stdout.read1(100)
                        self.assertTrue(chunk, "the tool ended before %r: %r" % (END, out))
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


class HeldByAnotherProgram(WindowsTestCase):
    """A program that holds the stock file open for a moment, as a virus scanner or a
    sync client does, delays the replace; one that holds it on makes the run give up
    with the old file kept."""

    def test_waits_for_a_moment_then_gives_up(self):
        stock = products(b"A1", b"B2")
        # name: (milliseconds the file stays held, counted from the moment the tool's
        # temporary file appears if `from_temporary`; the whole run may succeed)
        cases = {"ReleasedSoon": (300, True, True), "HeldOn": (5000, False, False)}
        for name, (hold, from_temporary, succeeds) in cases.items():
            with self.subTest(name):
                self.put(STOCK_NAME, stock)
                self.put(LIST_NAME, b"A1\r\n")
                pattern = [windows_path(TEMPORARY_PATTERN)] if from_temporary else []
                result, still_held = self.run_while_held(
                    windows_path(STOCK_NAME), str(hold), *pattern, until_released=succeeds)
                if succeeds:
                    self.assertRun(result, [removing(1), END])
                    self.assertEqual(result.stock, saved(b"A1"))
                    self.assertEqual(result.entries, [STOCK_NAME, LIST_NAME])
                else:
                    self.assertTrue(still_held, "the tool waited until the file was released")
                    self.assertRun(result, [removing(1), WRITE_FAILED, END])
                    self.assertUnchanged(result, stock)

    def test_reads_wait_for_a_program_that_shares_with_no_one(self):
        # A program that holds the stock file or the list without sharing it as the
        # run starts keeps the reads from opening it; they wait as the rename does.
        stock = products(b"A1", b"B2")
        stock_unread = ([READ_FAILED, removing(0), READ_FAILED, END], b"")
        list_unread = ([removing(0), END], LIST_MESSAGE)
        # name: (file held, milliseconds it stays held, the run's output when it is not
        # read, None when it is)
        cases = {
            "StockReleasedSoon": (STOCK_NAME, 300, None),
            "StockHeldOn": (STOCK_NAME, 5000, stock_unread),
            "ListReleasedSoon": (LIST_NAME, 300, None),
            # A list held on is not read, and the run removes nothing.
            "ListHeldOn": (LIST_NAME, 5000, list_unread),
        }
        for name, (held, hold, unread) in cases.items():
            with self.subTest(name):
                self.put(STOCK_NAME, stock)
                self.put(LIST_NAME, b"A1\r\n")
                result, _ = self.run_while_held("-exclusive", windows_path(held), str(hold))
                if unread is None:
                    self.assertRun(result, [removing(1), END])
                    self.assertEqual(result.stock, saved(b"A1"))
                    self.assertEqual(result.entries, [STOCK_NAME, LIST_NAME])
                else:
                    self.assertRun(result, unread[0], stderr=unread[1])
                    self.assertUnchanged(result, stock)


class TemporaryFileHeldUntilRenamed(WindowsTestCase):
    """A virus scanner that opens the new file as soon as it can would keep the tool
    from renaming or deleting it. The tool holds the temporary file without sharing
    from its creation to its rename, so the scanner never gets it, whether it would
    hold it for a moment or for longer than the tool waits."""

    def test_scanner_cannot_hold_the_temporary_file(self):
        count = 20000
        stock = products(*[b"P%05d" % i for i in range(count)])
        listed = b"".join(b"P%05d\r\n" % i for i in range(0, count, 2))
        kept = saved(*[b"P%05d" % i for i in range(0, count, 2)])
        # name: milliseconds the scanner holds the file once it has it; the tool waits
        # about a second for a held file
        cases = {"ForAMoment": 300, "LongerThanTheToolWaits": 3000}
        for name, hold in cases.items():
            with self.subTest(name):
                self.put(STOCK_NAME, stock)
                self.put(LIST_NAME, listed)
                scanner = subprocess.Popen(
                    [harness.HOST.wine, helper("scanTemporary"),
                     windows_path(TEMPORARY_PATTERN), str(hold)],
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
                try:
                    self.assertEqual(scanner.stdout.readline(), b"watching\r\n")
                    result = self.run_tool()
                    scanner.wait(timeout=30)
                    seen = scanner.stdout.read()
                finally:
                    if scanner.poll() is None:
                        scanner.kill()
                        scanner.wait()
                    scanner.stdout.close()
                self.assertEqual(result.entries, [STOCK_NAME, LIST_NAME])
                if hold < 1000 or result.stock == kept:
                    self.assertRun(result, [removing(count // 2), END])
                    self.assertEqual(result.stock, kept)
                else:
                    self.assertRun(result, [removing(count // 2), WRITE_FAILED, END])
                    self.assertEqual(result.stock, stock)
                # The scanner never got it: the tool's own open refused it sharing.
                self.assertRegex(seen, rb"^gone, refused [0-9]+ times, first error 32\r\n$")

class LeftoversOfEarlierRuns(WindowsTestCase):
    """A temporary file that an earlier run left beside the stock file (a power cut
    during the write, a run killed before it marked its file) is deleted by the next
    replace, unless a program holds it: every run holds its own without sharing until
    the rename. Any other file stays."""

    def test_only_files_of_the_temporary_shape_that_no_one_holds_go(self):
        digits = "0123456789ab"
        # name: the file is deleted
        files = {
            TEMPORARY_PREFIX + digits: True,
            TEMPORARY_PREFIX + "fedcba987654": True,
            TEMPORARY_PREFIX + digits[:-1]: False,
            TEMPORARY_PREFIX + digits + "c": False,
            TEMPORARY_PREFIX + digits.upper(): False,
            TEMPORARY_PREFIX + "0123456789ag": False,
            LIST_NAME + TEMPORARY_PREFIX[len(STOCK_NAME):] + digits: False,
            STOCK_NAME + ".bak": False,
        }
        folder = TEMPORARY_PREFIX + "000000000000"
        # A file of the shape that another run writes: held as the tool holds it.
        written = TEMPORARY_PREFIX + "aaaaaaaaaaaa"
        self.put(STOCK_NAME, products(b"A1", b"B2"))
        self.put(LIST_NAME, b"A1\r\n")
        for name in list(files) + [written]:
            self.put(name, b"partial " + name.encode())
        os.mkdir(self.path(folder))
        result, still_held = self.run_while_held("-writer", windows_path(written), "5000")
        self.assertTrue(still_held, "the file was let go before the run ended")
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(b"A1"))
        kept = [name for name, deleted in files.items() if not deleted]
        self.assertEqual(result.entries, sorted([STOCK_NAME, LIST_NAME, folder, written] + kept))
        for name in kept + [written]:
            with open(self.path(name), "rb") as f:
                self.assertEqual(f.read(), b"partial " + name.encode())

    def test_what_a_link_points_to_stays(self):
        # Never what a link of the temporary shape points to. Wine follows a Unix
        # link even where the link itself is asked for, and shows it as the file it
        # points to; its final path tells them apart, and the link stays too.
        elsewhere = os.path.join(os.path.dirname(self.folder), "elsewhere.xml")
        self.addCleanup(lambda: os.path.exists(elsewhere) and os.remove(elsewhere))
        with open(elsewhere, "wb") as f:
            f.write(b"someone else's")
        os.symlink(elsewhere, self.path(TEMPORARY_PREFIX + "0123456789ab"))
        result = self.run_tool(stock=products(b"A1", b"B2"), symbols=b"A1\r\n")
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(b"A1"))
        with open(elsewhere, "rb") as f:
            self.assertEqual(f.read(), b"someone else's")


class KilledDuringTheWrite(WindowsTestCase):
    """A run killed while it writes the new file leaves the old file and nothing
    else: Windows deletes the temporary file, marked for deletion until just before
    the rename, when the process ends."""

    def test_nothing_left(self):
        stock = large_stock(300000)
        symbols = b"".join(b"P%07d\r\n" % i for i in range(0, 300000, 2))
        kills = 3
        for attempt in range(kills):
            with self.subTest(attempt=attempt):
                self.put(STOCK_NAME, stock)
                self.put(LIST_NAME, symbols)
                tool = subprocess.Popen(harness.HOST.command(), cwd=self.work,
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
                try:
                    written = self.wait_for_temporary_content(tool)
                    tool.send_signal(signal.SIGKILL)
                    tool.wait(timeout=30)
                finally:
                    if tool.poll() is None:
                        tool.kill()
                        tool.wait()
                    tool.stdin.close()
                self.assertTrue(written, "the tool ended before it wrote its temporary file")
                # Wine's server closes the killed process's handles a moment later.
                entries = self.entries_once_settled()
                with open(self.path(STOCK_NAME), "rb") as f:
                    self.assertEqual(f.read(), stock)
                self.assertEqual(entries, [STOCK_NAME, LIST_NAME])

    def test_killed_while_waiting_for_the_rename(self):
        # Another program holds the stock file, so the rename is refused and retried
        # for about a second; the temporary file stays marked for deletion meanwhile.
        stock = products(b"A1", b"B2")
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                self.put(STOCK_NAME, stock)
                self.put(LIST_NAME, b"A1\r\n")
                holder = subprocess.Popen(
                    [harness.HOST.wine, helper("holdOpen"), windows_path(STOCK_NAME), "5000"],
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
                tool = None
                try:
                    self.assertEqual(holder.stdout.readline(), b"held\r\n")
                    tool = subprocess.Popen(harness.HOST.command(), cwd=self.work,
                                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
                    self.assertTrue(self.wait_for_temporary(tool),
                                    "the tool ended before it made its temporary file")
                    time.sleep(0.4)
                    self.assertIsNone(tool.poll(), "the tool no longer waits for the rename")
                    tool.send_signal(signal.SIGKILL)
                    tool.wait(timeout=30)
                finally:
                    for program in (tool, holder):
                        if program is not None and program.poll() is None:
                            program.kill()
                            program.wait()
                    holder.stdout.close()
                    if tool is not None:
                        tool.stdin.close()
                entries = self.entries_once_settled()
                with open(self.path(STOCK_NAME), "rb") as f:
                    self.assertEqual(f.read(), stock)
                self.assertEqual(entries, [STOCK_NAME, LIST_NAME])

    def wait_for_temporary(self, tool):
        """Waits until the temporary file exists; False if the tool ended first."""
        while tool.poll() is None:
            if any(is_temporary_name(entry) for entry in os.listdir(self.folder)):
                return True
            time.sleep(0.001)
        return False

    def wait_for_temporary_content(self, tool):
        """Waits until the temporary file holds some content; False if the tool ended
        first, or went on for a minute without writing any."""
        deadline = time.monotonic() + 60
        while tool.poll() is None and time.monotonic() < deadline:
            for entry in os.listdir(self.folder):
                if is_temporary_name(entry):
                    try:
                        if os.path.getsize(self.path(entry)) > 0:
                            return True
                    except FileNotFoundError:
                        pass
            time.sleep(0.001)
        return False

    def entries_once_settled(self):
        deadline = time.monotonic() + 10
        while True:
            entries = sorted(os.listdir(self.folder))
            if len(entries) == 2 or time.monotonic() > deadline:
                return entries
            time.sleep(0.05)


class UserWithoutWriteAccess(WindowsTestCase):
    """Windows decides whether the user may write the stock file: a file whose access
    rules deny the user writing is not replaced, even where the user may create and
    delete files in its folder. Under Wine the rules are the Unix ones, so the tool
    runs as another Unix user, with a Wine prefix of its own (Wine refuses a prefix
    that the user does not own), on a file owned by root, mode 0644, in a folder of
    mode 0777."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if harness.HOST.posix or os.geteuid() != 0:
            raise unittest.SkipTest("needs root, to run Wine as another user")
        cls.home = tempfile.mkdtemp(prefix="stock-trim-nobody-")
        os.chmod(cls.home, 0o755)
        os.chown(cls.home, NOBODY, NOBODY)
        cls.env = dict(os.environ, HOME=cls.home, WINEPREFIX=os.path.join(cls.home, "prefix"),
                       USER="nobody", LOGNAME="nobody")
        cls.env.pop("XDG_RUNTIME_DIR", None)
        cls.exe = os.path.join(cls.home, "stock-trim.exe")
        shutil.copyfile(harness.HOST.exe, cls.exe)
        os.chmod(cls.exe, 0o755)
        subprocess.run(["wineboot", "-i"], env=cls.env, preexec_fn=as_user(NOBODY, NOBODY),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=300)
        cls.folder_of_nobody = os.path.join(cls.env["WINEPREFIX"], "drive_c", "users",
                                            *harness.XML_FOLDER.split("/")[2:])

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, preexec_fn=as_user(NOBODY, NOBODY),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(cls.home, ignore_errors=True)
        super().tearDownClass()

    def test_file_the_user_may_not_write_is_kept(self):
        stock = products(b"A1", b"B2")
        # name: (owner of the stock file, the run replaces it)
        cases = {"OwnedByRoot": (0, False), "OwnedByTheUser": (NOBODY, True)}
        folder = self.folder_of_nobody
        for name, (owner, replaced) in cases.items():
            with self.subTest(name):
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                os.chmod(folder, 0o777)
                stock_path = os.path.join(folder, STOCK_NAME)
                for file_name, content in ((STOCK_NAME, stock), (LIST_NAME, b"A1\r\n")):
                    with open(os.path.join(folder, file_name), "wb") as f:
                        f.write(content)
                    os.chmod(os.path.join(folder, file_name), 0o644)
                os.chown(stock_path, owner, owner)
                done = subprocess.run(["wine", self.exe], cwd=self.home, env=self.env,
                                      preexec_fn=as_user(NOBODY, NOBODY),
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, timeout=120)
                with open(stock_path, "rb") as f:
                    after = f.read()
                status = os.stat(stock_path)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(harness.HOST.console(done.stderr), b"")
                lines = [removing(1), END] if replaced else [removing(1), WRITE_FAILED, END]
                self.assertEqual(harness.HOST.console(done.stdout),
                                 b"".join(line + b"\n" for line in lines)
                                 + harness.HOST.pause_prompt)
                self.assertEqual(after, saved(b"A1") if replaced else stock)
                self.assertEqual(sorted(os.listdir(folder)), [STOCK_NAME, LIST_NAME])
                self.assertEqual(status.st_uid, owner)
                if not replaced:
                    self.assertEqual(status.st_mode & 0o777, 0o644)


class KeptFileProperties(WindowsTestCase):
    """The new stock file has the old one's attributes, owner and access rules."""

    def attributes(self, name):
        """The attribute letters that Windows' attrib shows for file `name`."""
        line = run_windows("cmd", "/c", "attrib", windows_path(name)).strip()
        return set(line[:line.index("C:")].replace(" ", ""))

    def test_hidden_and_system_attributes(self):
        # name: attributes given to the stock file
        cases = {"None": "", "Hidden": "H", "System": "S", "HiddenSystem": "HS"}
        for name, given in cases.items():
            with self.subTest(name):
                # A new file each time: rewriting one in place keeps its attributes.
                if os.path.exists(self.path(STOCK_NAME)):
                    os.remove(self.path(STOCK_NAME))
                self.put(STOCK_NAME, products(b"A1", b"B2"))
                # Wine's attrib takes one attribute at a time.
                for letter in given:
                    run_windows("cmd", "/c", "attrib", "+" + letter, windows_path(STOCK_NAME))
                before = self.attributes(STOCK_NAME)
                self.assertTrue(set(given) <= before, before)
                result = self.run_tool(symbols=b"B2\r\n")
                self.assertRun(result, [removing(1), END])
                self.assertEqual(result.stock, saved(b"B2"))
                self.assertEqual(result.entries, [STOCK_NAME, LIST_NAME])
                self.assertEqual(self.attributes(STOCK_NAME) & set("HS"), set(given))

    def test_owner_and_access_rules(self):
        security = helper("fileSecurity")
        self.put("fresh.xml", b"")
        fresh = run_windows(security, "show", windows_path("fresh.xml"))
        os.remove(self.path("fresh.xml"))
        self.put(STOCK_NAME, products(b"A1", b"B2"))
        run_windows(security, "private", windows_path(STOCK_NAME))
        before = run_windows(security, "show", windows_path(STOCK_NAME))
        self.assertNotEqual(before, fresh, "a new file would look the same")
        result = self.run_tool(symbols=b"B2\r\n")
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(b"B2"))
        self.assertEqual(run_windows(security, "show", windows_path(STOCK_NAME)), before)


class LinkedStockFile(WindowsTestCase):
    """Windows programs under Wine see a Unix symbolic link as the file it points to,
    but the file system names that file as the final path of an open handle: the link
    stays and its target gets the new content."""

    def test_link_stays_and_target_gets_content(self):
        real = os.path.join(os.path.dirname(self.folder), "real")
        self.addCleanup(shutil.rmtree, real, True)
        # name: where the link points
        cases = {"Absolute": os.path.join(real, STOCK_NAME),
                 "Relative": os.path.join("..", "real", STOCK_NAME)}
        for name, pointer in cases.items():
            with self.subTest(name):
                shutil.rmtree(real, ignore_errors=True)
                os.mkdir(real)
                with open(os.path.join(real, STOCK_NAME), "wb") as f:
                    f.write(products(b"A1", b"B2"))
                if os.path.lexists(self.path(STOCK_NAME)):
                    os.remove(self.path(STOCK_NAME))
                os.symlink(pointer, self.path(STOCK_NAME))
                result = self.run_tool(symbols=b"B2\r\n")
                self.assertRun(result, [removing(1), END])
                self.assertTrue(os.path.islink(self.path(STOCK_NAME)))
                self.assertEqual(result.stock, saved(b"B2"))
                self.assertEqual(result.entries, [STOCK_NAME, LIST_NAME])
                self.assertEqual(os.listdir(real), [STOCK_NAME])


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
    if "--host" not in sys.argv:
        print("Natively only the symbol list forms run; the other tests need the Windows "
              "executable under Wine (scripts/test-windows) and are skipped.", file=sys.stderr)
    harness.main()
