#!/usr/bin/env python3
"""End-to-end tests under Wine: every Win32 and C runtime call of the replace made to
fail, one at a time, as test_faults.py does on Linux.

Windows cannot preload a library into a program. The tool built with
STOCK_TRIM_WIN32_FAULTS=ON makes these calls through a table that
tests/win32Faults.cpp fills with stand-ins, which fail as the environment variables
described there say and write each call to a trace; the release build calls the
system directly. scripts/test-windows makes that build beside the release one.

Usage: test_windows_faults.py --exe PATH --host wine [unittest arguments]
(PATH: the stock-trim.exe of a build with STOCK_TRIM_WIN32_FAULTS=ON)
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (END, LIST_MESSAGE, LIST_NAME, READ_FAILED, STOCK_NAME,  # noqa: E402
                     TEMPORARY_PREFIX, WRITE_FAILED, is_temporary_name, products,
                     removing, saved)
from test_hostile import nested, nested_saved  # noqa: E402
from test_windows import WindowsTestCase, run_windows, windows_path  # noqa: E402

STOCK = products(b"A1", b"B2")
TEMPORARY = TEMPORARY_PREFIX
MARK = "SetFileInformationByHandle/FileDispositionInfo"
RENAME = "SetFileInformationByHandle/FileRenameInfo"
ACCESS_DENIED = 5
NOT_SUPPORTED = 50

INVALID_OWNER = 1307
ANY = ""  # every call counts, those on no file too

# The calls on the stock file's own path, in their order: the two reads, the room
# check's, its count of leftovers' and the replace's look-up of the file that the path
# ends at, and the check that the user may write it. A failure is
# STEP[:ERROR[:SKIP[:TIMES]]], several joined by commas (see tests/win32Faults.cpp).
# name: (failure, the files it applies to, the stock file is hidden, outcome):
# "replaced", "kept" (WRITE_FAILED), "unread" (READ_FAILED, for the second read, the
# one before the rewrite) or "unlisted" (LIST_MESSAGE)
CASES = {
    "SecondRead": ("CreateFileW:%d:1" % ACCESS_DENIED, STOCK_NAME, False, "unread"),
    # A list that cannot be opened removes nothing.
    "List": ("CreateFileW:%d" % ACCESS_DENIED, LIST_NAME, False, "unlisted"),
    "SecondReadDescriptor": ("_open_osfhandle:29:1", STOCK_NAME, False, "unread"),
    "SecondReadStream": ("_fdopen:29:1", STOCK_NAME, False, "unread"),
    # Leftovers not found count for nothing.
    "FinalPathForTheLeftovers": ("CreateFileW:%d:3:1" % ACCESS_DENIED, STOCK_NAME, False,
                                 "replaced"),
    "FinalPathOfTheStockFile": ("CreateFileW:%d:4" % ACCESS_DENIED, STOCK_NAME, False, "kept"),
    "FinalPathName": ("GetFinalPathNameByHandleW", STOCK_NAME, False, "kept"),
    # The name as opened, where Windows cannot give the normalized one.
    "FinalPathNameNormalized": ("GetFinalPathNameByHandleW:29:2:1", STOCK_NAME, False,
                                "replaced"),
    # The room unknown: the write itself finds out.
    "FreeSpace": ("GetDiskFreeSpaceExW", ANY, False, "replaced"),
    "AttributesOfTheStockFile": ("GetFileAttributesW", STOCK_NAME, False, "kept"),
    "MayTheUserWrite": ("CreateFileW:%d:5" % ACCESS_DENIED, STOCK_NAME, False, "kept"),
    # The attributes to copy unread would show a hidden file.
    "AttributesToCopy": ("GetFileAttributesW:29:1", STOCK_NAME, True, "kept"),
    "LeftoverSearch": ("FindFirstFileW", TEMPORARY, False, "replaced"),
    "CreateTemporary": ("CreateFileW", TEMPORARY, False, "kept"),
    "Attributes": ("SetFileAttributesW", TEMPORARY, True, "kept"),
    # Without the restore privilege the rules are set as the user may.
    "ProcessToken": ("OpenProcessToken", ANY, False, "replaced"),
    "PrivilegeName": ("LookupPrivilegeValueW", ANY, False, "replaced"),
    "EnablePrivilege": ("AdjustTokenPrivileges", ANY, False, "replaced"),
    # The old file's rules unread would leave the new one with the folder's.
    "ReadingAccessRules": ("GetFileSecurityW:%d" % ACCESS_DENIED, STOCK_NAME, False, "kept"),
    "ReadingAccessRulesNotStored": ("GetFileSecurityW:%d" % NOT_SUPPORTED, STOCK_NAME, False,
                                    "replaced"),
    "AccessRules": ("SetFileSecurityW", TEMPORARY, False, "kept"),
    # A user who may not give the file away: the rules go without the owner.
    "AccessRulesWithTheOwnerRefused": ("SetFileSecurityW:%d:0:1" % INVALID_OWNER, TEMPORARY,
                                       False, "replaced"),
    # A file system that keeps no access rules (FAT) takes the file without them.
    "AccessRulesNotStored": ("SetFileSecurityW:%d" % NOT_SUPPORTED, TEMPORARY, False,
                             "replaced"),
    # Without the delete mark the new file is written all the same.
    "DeleteMark": (MARK, TEMPORARY, False, "replaced"),
    # A file that cannot be marked is deleted by its name when the replace fails.
    "DeleteMarkThenWrite": (MARK + ",write", TEMPORARY, False, "kept"),
    "ClearingTheDeleteMark": (MARK + ":29:1", TEMPORARY, False, "kept"),
    "DuplicateHandle": ("DuplicateHandle", TEMPORARY, False, "kept"),
    "DescriptorOverTheFile": ("_open_osfhandle", TEMPORARY, False, "kept"),
    "StreamOverTheFile": ("_fdopen", TEMPORARY, False, "kept"),
    "Write": ("write", TEMPORARY, False, "kept"),
    "Flush": ("fflush", TEMPORARY, False, "kept"),
    "Commit": ("_commit", TEMPORARY, False, "kept"),
    "Close": ("fclose", TEMPORARY, False, "kept"),
    "Rename": (RENAME, TEMPORARY, False, "kept"),
    # Refused as while another program holds the stock file: retried, then given up.
    "RenameHeld": (RENAME + ":%d" % ACCESS_DENIED, TEMPORARY, False, "kept"),
    # Refused once, as while a scanner holds the stock file for a moment.
    "RenameHeldOnce": (RENAME + ":%d:0:1" % ACCESS_DENIED, TEMPORARY, False, "replaced"),
}


class FailingWindowsSteps(WindowsTestCase):
    """Each call of the Windows replace fails in turn: the old file or the new one,
    whole, and nothing beside it."""

    def setUp(self):
        super().setUp()
        self.trace = os.path.join(self.work, "trace.txt")

    def failing(self, failure, path):
        """The environment of a run in which `failure` applies to the files `path`
        names, traced afresh."""
        if os.path.exists(self.trace):
            os.remove(self.trace)
        # The trace is opened by the tool, under Wine: Z: is the Unix root.
        return {"STOCK_TRIM_FAIL": failure, "STOCK_TRIM_FAIL_PATH": path,
                "STOCK_TRIM_TRACE": "Z:" + self.trace.replace("/", "\\")}

    def run_failing(self, failure, path):
        return self.run_tool(env=self.failing(failure, path))

    def steps(self):
        """The calls traced, by name."""
        return [line.split(" ")[0] for line in self.traced()]

    def traced(self):
        with open(self.trace) as f:
            return f.read().split("\n")[:-1]

    def prepare(self, hidden):
        for entry in os.listdir(self.folder):
            os.remove(self.path(entry))
        self.put(STOCK_NAME, STOCK)
        self.put(LIST_NAME, b"A1\r\n")
        if hidden:
            run_windows("cmd", "/c", "attrib", "+H", windows_path(STOCK_NAME))

    def test_each_call_fails(self):
        for name, (failure, path, hidden, outcome) in CASES.items():
            with self.subTest(name):
                self.prepare(hidden)
                result = self.run_failing(failure, path)
                for entry in failure.split(","):
                    self.assertIn(entry.split(":")[0], self.steps())
                if outcome == "replaced":
                    self.assertRun(result, [removing(1), END])
                    self.assertEqual(result.stock, saved(b"A1"))
                elif outcome == "unlisted":
                    self.assertRun(result, [removing(0), END], stderr=LIST_MESSAGE)
                    self.assertEqual(result.stock, STOCK)
                else:
                    message = READ_FAILED if outcome == "unread" else WRITE_FAILED
                    self.assertRun(result, [removing(1), message, END])
                    self.assertEqual(result.stock, STOCK)
                self.assertEqual(result.entries, sorted([STOCK_NAME, LIST_NAME]))

    def test_order_of_the_steps(self):
        self.prepare(True)
        result = self.run_failing("", TEMPORARY)
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(b"A1"))
        # Files left by earlier runs looked for by the room check and by the replace;
        # created, given the old attributes (Hidden, and Archive: the content changed,
        # so a backup takes the new file) and rules, marked for deletion, given a
        # stream over a duplicate handle, written, flushed to the disk, closed,
        # unmarked only for the rename.
        self.assertEqual(self.traced(), [
            "FindFirstFileW", "FindFirstFileW", "CreateFileW", "SetFileAttributesW 0x22", "SetFileSecurityW", MARK,
            "DuplicateHandle", "_open_osfhandle", "_fdopen", "write", "fflush", "_commit",
            "fclose", MARK, RENAME])

    def test_mark_set_again_after_each_refused_rename(self):
        # A run stopped while it waits for the rename then leaves nothing: only the
        # rename itself finds the file unmarked.
        self.prepare(False)
        result = self.run_failing(RENAME + ":%d" % ACCESS_DENIED, TEMPORARY)
        self.assertRun(result, [removing(1), WRITE_FAILED, END])
        steps = [step for step in self.steps() if step in (MARK, RENAME)]
        renames = steps.count(RENAME)
        self.assertGreater(renames, 10)
        # Marked, then for every attempt unmarked, refused and marked again; the
        # discard marks it once more.
        self.assertEqual(steps, [MARK] + [MARK, RENAME, MARK] * renames + [MARK])

    def test_file_a_failed_run_could_not_delete_goes_with_the_next_run(self):
        # Neither marked for deletion nor deleted by its name, the temporary file
        # stays; the next run, which nothing stops, deletes it.
        self.prepare(False)
        result = self.run_failing(MARK + ",write,DeleteFileW", TEMPORARY)
        self.assertRun(result, [removing(1), WRITE_FAILED, END])
        self.assertEqual(result.stock, STOCK)
        self.assertEqual(len([name for name in result.entries if is_temporary_name(name)]), 1)
        result = self.run_failing("", TEMPORARY)
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(b"A1"))
        self.assertEqual(result.entries, sorted([STOCK_NAME, LIST_NAME]))
        # The room check counts it (found, opened without sharing, its own final
        # path, its size), and the replace deletes it.
        self.assertEqual(self.steps()[:8], [
            "FindFirstFileW", "CreateFileW", "GetFinalPathNameByHandleW",
            "GetFileInformationByHandleEx",
            "FindFirstFileW", "CreateFileW", "GetFinalPathNameByHandleW", MARK])

    def test_a_leftover_on_a_full_disk_counts_as_room(self):
        # 16 MiB: 8 taken by a filler, 6 by a leftover, and a kept product whose tabs
        # (3 MB) fit only once the leftover is gone. A leftover that another run holds
        # is not deleted, and one whose size cannot be read is not counted: then the
        # new file cannot fit and is not begun (no temporary file given rules).
        harness.mount_small_file_system(self, self.folder, 16)
        leftover = TEMPORARY_PREFIX + "0123456789ab"
        depth = 1750
        # name: (failure, the leftover is held, the new file fits)
        cases = {
            "Counted": ("", False, True),
            "Held": ("", True, False),
            "SizeUnread": ("GetFileInformationByHandleEx", False, False),
        }
        for name, (failure, held, fits) in cases.items():
            with self.subTest(name):
                for entry in os.listdir(self.folder):
                    os.remove(self.path(entry))
                self.put("filler", b"\0" * (8 << 20))
                self.put(leftover, b"\0" * (6 << 20))
                self.put(STOCK_NAME, nested(depth, b"A1"))
                self.put(LIST_NAME, b"A1\r\n")
                env = self.failing(failure, TEMPORARY)
                if held:
                    result, _ = self.run_while_held("-writer", windows_path(leftover), "5000",
                                                    env=env)
                else:
                    result = self.run_tool(env=env)
                self.assertIn(failure or "FindFirstFileW", self.steps())
                if fits:
                    self.assertRun(result, [removing(0), END])
                    self.assertEqual(result.stock, b"".join(nested_saved(depth)))
                    self.assertEqual(result.entries, sorted([STOCK_NAME, LIST_NAME, "filler"]))
                else:
                    self.assertRun(result, [removing(0), WRITE_FAILED, END])
                    self.assertEqual(result.stock, nested(depth, b"A1"))
                    self.assertNotIn("SetFileSecurityW", self.steps())
                    self.assertEqual(result.entries,
                                     sorted([STOCK_NAME, LIST_NAME, "filler", leftover]))

    def test_no_temporary_file_when_the_new_file_cannot_fit(self):
        # The room check asks about the volume of the file that the replace writes
        # beside, the target of a link; a new file that cannot fit is not begun.
        if os.geteuid() != 0:
            self.skipTest("needs root, to mount a small file system")
        small = os.path.join(self.work, "small")
        os.mkdir(small)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", small], check=True)
        self.addCleanup(subprocess.run, ["umount", small])
        deep = (b"<products><product_list><p><symbol>A1</symbol>" + b"<n>" * 2000
                + b"</n>" * 2000 + b"</p></product_list></products>")
        with open(os.path.join(small, STOCK_NAME), "wb") as f:
            f.write(deep)
        os.symlink(os.path.join(small, STOCK_NAME), self.path(STOCK_NAME))
        self.put(LIST_NAME, b"A1\r\n")
        # Only calls on a temporary file are traced: the room check's search for
        # leftovers, and no more.
        result = self.run_failing("", TEMPORARY)
        self.assertRun(result, [removing(0), WRITE_FAILED, END])
        self.assertEqual(result.stock, deep)
        self.assertEqual(os.listdir(small), [STOCK_NAME])
        self.assertEqual(self.traced(), ["FindFirstFileW"], "a temporary file was opened")


if __name__ == "__main__":
    harness.main()
