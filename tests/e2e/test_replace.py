#!/usr/bin/env python3
"""End-to-end tests of the POSIX replace: the stock file is replaced whole or not at
all, and keeps its permission bits, owner, group, access ACL and links.

Usage: test_replace.py --exe PATH [unittest arguments]
"""

import errno
import os
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (ALICE, BOB, END, LIST_NAME, NOBODY, SHOP, STOCK_NAME,  # noqa: E402
                     WRITE_FAILED, ToolTestCase, as_user, file_size_limit, products,
                     removing, saved)

def acl_of(path):
    """The file's access ACL as the kernel stores it, or None."""
    try:
        return os.getxattr(path, "system.posix_acl_access")
    except OSError as error:
        if error.errno != errno.ENODATA:
            raise
        return None


class AtomicReplace(ToolTestCase):
    """The stock file is replaced whole or not at all, and keeps what it was."""

    def setUp(self):
        super().setUp()
        if not harness.HOST.posix:
            self.skipTest("needs POSIX permissions, links and resource limits")

    def assertKept(self, result, before):
        self.assertRun(result, [removing(0), WRITE_FAILED, END])
        self.assertUnchanged(result, before)

    def test_failed_writes_keep_the_old_file(self):
        big = products(*[b"P%05d" % i for i in range(3000)])
        symbols = b"".join(b"P%05d\n" % i for i in range(3000))
        small = products(b"A1")
        # name: (stock file, symbol list, limit below the size of the new file)
        cases = {
            # Fails in the middle of the writing, after many bytes reached the file.
            "LargeFilePastLimit": (big, symbols, 32 * 1024),
            # Fits in the stream's buffer: fails only at the final flush.
            "SmallFilePastLimit": (small, b"A1\n", 40),
        }
        for name, (stock, listed, limit) in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock, symbols=listed,
                                       preexec_fn=file_size_limit(limit))
                self.assertKept(result, stock)

    def test_unwritable_stock_file_or_folder(self):
        stock = products(b"A1", b"B2")
        drop = as_user(NOBODY, NOBODY) if os.geteuid() == 0 else None
        # name: (mode of the folder, mode of the stock file)
        cases = {"ReadOnlyFile": (0o777, 0o444), "ReadOnlyFolder": (0o555, 0o666)}
        for name, (folder_mode, file_mode) in cases.items():
            with self.subTest(name):
                os.chmod(self.folder, 0o777)
                self.put(STOCK_NAME, stock)
                self.put(LIST_NAME, b"A1\nB2\n")
                os.chmod(self.path(STOCK_NAME), file_mode)
                os.chmod(self.folder, folder_mode)
                result = self.run_tool(preexec_fn=drop)
                os.chmod(self.folder, 0o755)
                self.assertKept(result, stock)

    def test_keeps_permission_bits_and_owner(self):
        # mode: the stock file's permission bits; 2664 has the setgid bit
        for mode in (0o640, 0o2664):
            with self.subTest(mode="%o" % mode):
                self.put(STOCK_NAME, products(b"A1", b"B2"))
                if os.geteuid() == 0:
                    os.chown(self.path(STOCK_NAME), NOBODY, NOBODY)
                os.chmod(self.path(STOCK_NAME), mode)
                result = self.run_tool(symbols=b"A1\n")
                self.assertRun(result, [removing(1), END])
                self.assertEqual(result.stock, saved(b"A1"))
                info = os.stat(self.path(STOCK_NAME))
                self.assertEqual(stat.S_IMODE(info.st_mode), mode)
                if os.geteuid() == 0:
                    self.assertEqual((info.st_uid, info.st_gid), (NOBODY, NOBODY))

    def test_group_kept_when_another_member_of_it_rewrites(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to hand the files to other users")
        self.put(STOCK_NAME, products(b"A1", b"B2"))
        self.put(LIST_NAME, b"A1\n")
        for path, mode in ((self.path(STOCK_NAME), 0o660), (self.path(LIST_NAME), 0o660),
                           (self.folder, 0o770)):
            os.chown(path, ALICE, SHOP)
            os.chmod(path, mode)
        # Only root may keep the owner; a member of the group can keep the group.
        result = self.run_tool(preexec_fn=as_user(BOB, BOB, [SHOP]))
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(b"A1"))
        info = os.stat(self.path(STOCK_NAME))
        self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)),
                         (BOB, SHOP, 0o660))

    def test_access_acl_kept_and_none_inherited(self):
        if shutil.which("setfacl") is None:
            self.skipTest("setfacl is not installed (package acl)")
        drop = as_user(NOBODY, NOBODY) if os.geteuid() == 0 else None
        os.chmod(self.folder, 0o777)
        # name: (setfacl arguments for the stock file, for the folder, run as)
        cases = {
            # The owning group may read, a named user may write: the mask is rw.
            "NamedUser": (["-m", "u:%d:rw" % ALICE], None, None),
            "NamedUserRewritingOwner": (["-m", "u:%d:rw" % ALICE], None, drop),
            # A folder's default ACL would give the new file a named user that
            # the old one did not have.
            "FolderDefault": (None, ["-d", "-m", "u:%d:rw" % ALICE], None),
        }
        for name, (file_acl, folder_acl, preexec) in cases.items():
            with self.subTest(name):
                subprocess.run(["setfacl", "-b", "-k", self.folder], check=True)
                if os.path.exists(self.path(STOCK_NAME)):
                    os.remove(self.path(STOCK_NAME))
                self.put(STOCK_NAME, products(b"A1", b"B2"))
                self.put(LIST_NAME, b"A1\n")
                os.chmod(self.path(STOCK_NAME), 0o640)
                if preexec is not None:
                    os.chown(self.path(STOCK_NAME), NOBODY, NOBODY)
                if file_acl:
                    subprocess.run(["setfacl", *file_acl, self.path(STOCK_NAME)], check=True)
                if folder_acl:
                    subprocess.run(["setfacl", *folder_acl, self.folder], check=True)
                before = acl_of(self.path(STOCK_NAME))
                result = self.run_tool(preexec_fn=preexec)
                self.assertRun(result, [removing(1), END])
                self.assertEqual(result.stock, saved(b"A1"))
                self.assertEqual(acl_of(self.path(STOCK_NAME)), before)
                self.assertEqual(stat.S_IMODE(os.stat(self.path(STOCK_NAME)).st_mode),
                                 0o660 if file_acl else 0o640)

    def test_folder_where_files_cannot_be_removed(self):
        self.put(STOCK_NAME, products(b"A1", b"B2"))
        self.put(LIST_NAME, b"A1\nB2\n")
        if subprocess.run(["chattr", "+a", self.folder], stderr=subprocess.DEVNULL).returncode:
            self.skipTest("chattr +a does not work here")
        self.addCleanup(subprocess.run, ["chattr", "-a", self.folder])
        result = self.run_tool()
        self.assertKept(result, products(b"A1", b"B2"))

    def test_file_system_without_modes(self):
        # FAT through FUSE stores no modes, owners or ACLs; cp and mv work there.
        tools = ("mkfs.vfat", "fusefat", "fusermount")
        if os.geteuid() != 0 or any(shutil.which(tool) is None for tool in tools):
            self.skipTest("needs root, mkfs.vfat (dosfstools) and fusefat")
        image, mount = os.path.join(self.work, "fat.img"), os.path.join(self.work, "fat")
        os.mkdir(mount)
        with open(image, "wb") as f:
            f.truncate(8 * 1024 * 1024)
        subprocess.run(["mkfs.vfat", image], check=True, stdout=subprocess.DEVNULL)
        if subprocess.run(["fusefat", "-o", "rw+", image, mount], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode:
            self.skipTest("fusefat cannot mount here (no /dev/fuse?)")
        self.addCleanup(subprocess.run, ["fusermount", "-u", mount])
        # FAT has no ":" in names: the folder of the fixed paths is a link into it.
        os.mkdir(os.path.join(mount, "xml"))
        os.rmdir(self.folder)
        os.symlink(os.path.join(mount, "xml"), self.folder)
        self.addCleanup(os.remove, self.folder)
        result = self.run_tool(stock=products(b"A1", b"B2"), symbols=b"A1\n")
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(b"A1"))
        self.assertEqual(result.entries, sorted([STOCK_NAME, LIST_NAME]))

    def test_symbolic_link_stays_and_target_gets_content(self):
        real = os.path.join(self.work, "real")
        os.mkdir(real)
        with open(os.path.join(real, STOCK_NAME), "wb") as f:
            f.write(products(b"A1", b"B2"))
        os.symlink(os.path.join("..", "..", "..", "..", "..", "real", STOCK_NAME),
                   self.path(STOCK_NAME))
        result = self.run_tool(symbols=b"B2\n")
        self.assertRun(result, [removing(1), END])
        self.assertTrue(os.path.islink(self.path(STOCK_NAME)))
        self.assertEqual(result.stock, saved(b"B2"))
        self.assertEqual(sorted(os.listdir(real)), [STOCK_NAME])


if __name__ == "__main__":
    harness.main()
