#!/usr/bin/env python3
"""End-to-end tests: every step of the safe replace made to fail, one at a time.

The failures come from tests/faultInjection.c, preloaded into the tool; the
environment variables it reads are described there. Linux only.

Usage: test_faults.py --exe PATH --preload LIBRARIES [unittest arguments]
(LIBRARIES as LD_PRELOAD takes them: under AddressSanitizer its runtime comes first.)
"""

import argparse
import os
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (END, LIST_NAME, READ_FAILED, STOCK_NAME, WRITE_FAILED,  # noqa: E402
                     ToolTestCase, file_size_limit, products, removing, saved)

PRELOAD = None  # set from the command line
ACL = "system.posix_acl_access"
STOCK = products(b"A1", b"B2")
# The unnamed temporary file refused, as a file system without O_TMPFILE does: the
# replace goes through a named one.
NAMED = "open-unnamed:EOPNOTSUPP"

# A step, the errno it fails with, the stock file's rules, and the outcome:
# "replaced" (with the mode the file then has), "kept" (WRITE_FAILED) or "unread"
# (READ_FAILED, for the second read, the one before the rewrite).
# Each case runs in both forms of the replace, unless "only" names the one form where
# its step is taken.
CASES = [
    # (name, failure, ACL on the stock file, outcome, mode after, only)
    ("ReadCutShort", "read:EIO:1", False, "unread", None, "unnamed"),
    ("Write", "write:EIO", False, "kept", None, None),
    ("WriteDiskFull", "write:ENOSPC", False, "kept", None, None),
    ("Flush", "flush:EIO", False, "kept", None, None),
    ("Fsync", "fsync:EIO", False, "kept", None, None),
    ("Close", "close:EIO", False, "kept", None, None),
    ("FchmodRefused", "fchmod:EPERM", False, "kept", None, None),
    # No place for modes (FAT through FUSE): the file stays private to the user.
    ("FchmodNotStored", "fchmod:ENOSYS", False, "replaced", 0o600, None),
    ("FchmodNotSupported", "fchmod:EOPNOTSUPP", False, "replaced", 0o600, None),
    # Keeping the owner is best effort, whatever the reason.
    ("FchownRefused", "fchown:EPERM", False, "replaced", 0o640, None),
    ("FchownNotStored", "fchown:ENOSYS", False, "replaced", 0o640, None),
    ("AclRead", "acl-read:EIO", True, "kept", None, "unnamed"),
    ("AclReadNotSupported", "acl-read:EOPNOTSUPP", False, "replaced", 0o640, "unnamed"),
    ("AclCopy", "acl:EIO", True, "kept", None, None),
    # The old file has an ACL, so the file system keeps them: the mode alone would
    # give the owning group what the ACL's mask gives the named user.
    ("AclCopyNotSupported", "acl:EOPNOTSUPP", True, "kept", None, None),
    # Taking away an ACL that the folder may have given the new file.
    ("AclRemoval", "acl:EIO", False, "kept", None, None),
    ("AclRemovalNotSupported", "acl:EOPNOTSUPP", False, "replaced", 0o640, None),
    ("Rename", "rename:EIO", False, "kept", None, None),
    ("RenameAcrossDevices", "rename:EXDEV", False, "kept", None, None),
    # After the rename the file is the new one, and nothing says otherwise.
    ("FolderFsync", "fsync-folder:EIO", False, "replaced", 0o640, None),
    ("OpenUnnamed", "open-unnamed:EIO", False, "kept", None, "unnamed"),
    ("OpenUnnamedAsOldKernel", "open-unnamed:EISDIR", False, "replaced", 0o640, "unnamed"),
    ("Link", "link:EIO", False, "kept", None, "unnamed"),
    ("LinkNoProc", "link:ENOENT", False, "replaced", 0o640, "unnamed"),
    ("OpenNamed", "open-named:EIO", False, "kept", None, "named"),
    ("OpenNamedNoSpace", "open-named:ENOSPC", False, "kept", None, "named"),
]


class FailingSteps(ToolTestCase):
    """Each step of the replace fails in turn: the old file or the new one, whole,
    and nothing beside it."""

    def setUp(self):
        super().setUp()
        if not harness.HOST.posix:
            self.skipTest("the failures are injected through LD_PRELOAD")
        self.trace = os.path.join(self.work, "trace.txt")

    def run_failing(self, failure, path="Desktop/xml", kill=False):
        if os.path.exists(self.trace):
            os.remove(self.trace)
        env = {"LD_PRELOAD": PRELOAD, "STOCK_TRIM_FAIL": failure,
               "STOCK_TRIM_FAIL_PATH": path, "STOCK_TRIM_TRACE": self.trace}
        if kill:
            env["STOCK_TRIM_FAIL_KILL"] = "1"
        return self.run_tool(env=env)

    def steps(self):
        with open(self.trace) as f:
            return f.read().split("\n")[:-1]

    def prepare(self, acl):
        """A new stock file of mode 0640, with an ACL naming a user or none, alone
        with the list, so that a case left failing does not fail the next ones."""
        for entry in os.listdir(self.folder):
            os.remove(self.path(entry))
        self.put(STOCK_NAME, STOCK)
        self.put(LIST_NAME, b"A1\n")
        os.chmod(self.path(STOCK_NAME), 0o640)
        if acl:
            subprocess.run(["setfacl", "-m", "u:65534:rw", self.path(STOCK_NAME)], check=True)
        return os.getxattr(self.path(STOCK_NAME), ACL) if acl else None

    def test_each_step_fails(self):
        for form, prefix in (("unnamed", ""), ("named", NAMED + ",")):
            for name, failure, acl, outcome, mode, only in CASES:
                if only not in (None, form):
                    continue
                with self.subTest(form=form, case=name):
                    acl_before = self.prepare(acl)
                    path = STOCK_NAME if outcome == "unread" else "Desktop/xml"
                    result = self.run_failing(prefix + failure, path)
                    self.assertIn(failure.split(":")[0], self.steps())
                    if outcome == "replaced":
                        self.assertRun(result, [removing(1), END])
                        self.assertEqual(result.stock, saved(b"A1"))
                        self.assertEqual(result.entries, sorted([STOCK_NAME, LIST_NAME]))
                        info = os.stat(self.path(STOCK_NAME))
                        self.assertEqual(stat.S_IMODE(info.st_mode), mode)
                    else:
                        message = READ_FAILED if outcome == "unread" else WRITE_FAILED
                        self.assertRun(result, [removing(1), message, END])
                        self.assertUnchanged(result, STOCK)
                        if acl:
                            self.assertEqual(os.getxattr(self.path(STOCK_NAME), ACL), acl_before)

    def test_order_of_the_steps(self):
        for form, failure in (("unnamed", ""), ("named", NAMED)):
            with self.subTest(form):
                acl_before = self.prepare(True)
                result = self.run_failing(failure)
                self.assertRun(result, [removing(1), END])
                self.assertEqual(os.getxattr(self.path(STOCK_NAME), ACL), acl_before)
                steps = self.steps()
                create = "open-" + form
                self.assertIn(create, steps)
                order = [s for s in steps if s not in ("read", "write", "acl-read")]
                if form == "named":
                    order.remove("open-unnamed")
                    order = order[1:] if order[0].startswith("create-mode") else order
                # Created private to the user, given the old rules (the ACL before
                # the mode, which alone would open it wider), written, flushed to
                # the disk, given a name only then if it had none, closed, renamed,
                # and the rename made durable.
                expected = ["create-mode 0600", create, "fchown", "acl", "fchmod", "flush",
                            "fsync", "close", "rename", "fsync-folder"]
                if form == "unnamed":
                    expected.insert(expected.index("close"), "link")
                self.assertEqual(order, expected)

    def test_read_cut_short_after_the_products(self):
        # Each read gets the first half of the file: all of the products and nothing of
        # a second top-level element. The buffer, over a megabyte, is kept from the
        # first read for the second, so its other half is still the zeros it was
        # given, and the half-filled buffer parses: only the read's own failure tells
        # that a rewrite would lose the rest.
        half = products(*[b"P%06d" % i for i in range(30000)])
        second = b"<prices>" + b"9" * (len(half) - len(b"<prices></prices>")) + b"</prices>"
        stock = half + second
        self.assertGreater(len(half), 1 << 20)
        self.prepare(False)
        self.put(STOCK_NAME, stock)
        result = self.run_failing("read:EIO", STOCK_NAME)
        self.assertEqual(self.steps().count("read"), 2)
        self.assertRun(result, [READ_FAILED, removing(0), READ_FAILED, END])
        self.assertUnchanged(result, stock)

    def test_new_file_that_cannot_fit_is_never_begun(self):
        # A kept product nested `depth` levels deep makes about depth ** 2 tabs: 400 MB
        # at 20,000 levels, 5.3 MB at 2,300.
        def nested(depth):
            return (b"<products><product_list><p><symbol>A1</symbol>" + b"<n>" * depth
                    + b"</n>" * depth + b"</p></product_list></products>")
        # name: (preexec function, or None; None, or the MiB already taken on a file
        # system of 16 MiB mounted for the test; the depth). With 12 MiB taken the
        # new file would fit on the empty file system but not in what is free.
        cases = {"FileSizeLimit": (file_size_limit(16 << 20), None, 20000),
                 "FreeSpace": (None, 0, 20000), "FreeSpaceMostlyTaken": (None, 12, 2300)}
        for name, (preexec, taken, depth) in cases.items():
            with self.subTest(name):
                if taken is not None:
                    self.mount_small_file_system(taken)
                stock = nested(depth)
                self.prepare(False)
                self.put(STOCK_NAME, stock)
                if os.path.exists(self.trace):
                    os.remove(self.trace)
                result = self.run_tool(preexec_fn=preexec, env={
                    "LD_PRELOAD": PRELOAD, "STOCK_TRIM_FAIL": "",
                    "STOCK_TRIM_FAIL_PATH": "Desktop/xml", "STOCK_TRIM_TRACE": self.trace})
                self.assertRun(result, [removing(0), WRITE_FAILED, END])
                self.assertUnchanged(result, stock)
                steps = self.steps()
                self.assertIn("read", steps)
                self.assertEqual([s for s in steps if s.startswith(("open-", "create-mode"))], [])

    def mount_small_file_system(self, taken):
        """Mounts a file system of 16 MiB on the folder's parent, for this subtest, with
        `taken` MiB of it filled by a file beside the folder."""
        parent = os.path.dirname(self.folder)
        harness.mount_small_file_system(self, parent, 16)
        os.mkdir(self.folder)
        with open(os.path.join(parent, "filler"), "wb") as f:
            f.write(b"\0" * (taken << 20))

    def test_memory_running_out_during_the_rewrite(self):
        # Allocations fail from the N-th one after the read before the rewrite has
        # begun, for N = 0, 1, 2, ... until the run goes through.
        with open(harness.HOST.exe, "rb") as exe:
            if b"__asan_init" in exe.read():
                self.skipTest("AddressSanitizer's allocator comes before the preloaded one")
        # name: the lines before END
        outcomes = {"SecondLoad": [removing(1), READ_FAILED],
                    "Rewrite": [removing(1), WRITE_FAILED], "Done": [removing(1)]}
        # Text made of whitespace only by its references becomes a CDATA section in
        # the rewrite; one too long for the document's own pages makes that need memory.
        spaces = STOCK.replace(b"A1</symbol>", b"A1</symbol><d>" + b"&#32;" * 40000 + b"</d>")
        kept = saved(b"A1").replace(b"</symbol>\n", b"</symbol>\n\t\t\t<d><![CDATA[" + b" " * 40000
                                    + b"]]></d>\n")
        # name: (stock file, what the run that goes through writes)
        stocks = {"Plain": (STOCK, saved(b"A1")), "WhitespaceText": (spaces, kept)}
        for form, failure in (("unnamed", ""), ("named", NAMED)):
            for stock_name, (stock, done) in stocks.items():
                self.check_memory_running_out(form, failure, outcomes, stock_name, stock, done)

    def check_memory_running_out(self, form, failure, outcomes, stock_name, stock, done):
        seen = []
        for allowed in range(100000):
            self.prepare(False)
            self.put(STOCK_NAME, stock)
            # The folder's path, where the unnamed file is refused; the allocations
            # counted from the second read of the stock file.
            result = self.run_tool(env={
                "LD_PRELOAD": PRELOAD, "STOCK_TRIM_FAIL": failure,
                "STOCK_TRIM_FAIL_PATH": "Desktop/xml",
                "STOCK_TRIM_FAIL_MEMORY": "2:%d:%s" % (allowed, STOCK_NAME)})
            with self.subTest(form=form, stock=stock_name, allowed=allowed):
                outcome = [name for name, lines in outcomes.items()
                           if result.stdout == b"".join(line + b"\n" for line in lines + [END])
                           + harness.HOST.pause_prompt]
                self.assertEqual(len(outcome), 1, result.stdout)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stock, done if outcome == ["Done"] else stock)
                self.assertEqual(result.entries, sorted([STOCK_NAME, LIST_NAME]))
            outcome = outcome[0] if len(outcome) == 1 else "Unexpected"
            if not seen or seen[-1] != outcome:
                seen.append(outcome)
            if outcome in ("Done", "Unexpected"):
                break
        self.assertEqual(seen, ["SecondLoad", "Rewrite", "Done"], (form, stock_name))

    def test_killed_while_writing_leaves_nothing(self):
        # The unnamed file has no name until the writing is over and flushed.
        for step in ("write", "flush", "fsync"):
            with self.subTest(step):
                self.prepare(False)
                result = self.run_failing(step, kill=True)
                self.assertEqual(result.returncode, -9)
                self.assertUnchanged(result, STOCK)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--preload", required=True)
    known, rest = parser.parse_known_args()
    PRELOAD = known.preload
    sys.argv = [sys.argv[0], *rest]
    harness.main()
