#!/usr/bin/env python3
"""Power loss: what a power cut may leave of a rewrite, and what the next run does.

The power-loss test records the file-system calls of real runs with strace, builds
from each record every state that a power cut may leave under the persistence model
of HACKING.md ("Power loss"), puts each state on disk in a folder of its own and
checks it: the stock file is the old one or the new one, whole, with the old one's
mode, owner, group and ACL. Then it runs the tool on each state, which must work as
on a clean folder.

The leftover tests plant temporary files of the tool's own name shape (and files of
other shapes) beside the stock file: the next run removes the ones that no run holds
and nothing else. A run that is writing holds a lock on its temporary file; a second
process that holds it, and a real run stopped while it writes, keep theirs.

Linux only. The fault library (tests/faultInjection.c, preloaded) stops a writer
where a test needs it, and refuses the unnamed temporary file for the named form.

Usage: test_power_loss.py --exe PATH --preload LIBRARIES [unittest arguments]
"""

import argparse
import codecs
import concurrent.futures
import fcntl
import hashlib
import itertools
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (ALICE, END, LIST_NAME, SHOP, STOCK_NAME, TEMPORARY_PREFIX,  # noqa: E402
                     ToolTestCase, is_temporary_name, products, removing, saved)
from test_crash import large_stock  # noqa: E402
from test_hostile import nested, nested_saved  # noqa: E402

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

    def test_a_leftover_on_a_full_disk_counts_as_room(self):
        # 16 MiB: 8 taken beside the folder, 6 by a leftover, and a kept product whose
        # tabs (3 MB) fit only once the leftover is gone.
        parent = os.path.dirname(self.folder)
        harness.mount_small_file_system(self, parent, 16)
        os.mkdir(self.folder)
        with open(os.path.join(parent, "filler"), "wb") as f:
            f.write(b"\0" * (8 << 20))
        self.put(ours("0123456789ab"), b"\0" * (6 << 20))
        depth = 1750
        self.put(STOCK_NAME, nested(depth, b"A1"))
        self.put(LIST_NAME, b"A1\n")
        result = self.run_tool()
        self.assertRun(result, [removing(0), END])
        self.assertEqual(result.stock, b"".join(nested_saved(depth)))
        self.assertEqual(result.entries, sorted([STOCK_NAME, LIST_NAME]))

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


# The calls that strace records. Any of them that touches the folder and that the
# model below does not know fails the test, so that a new kind of step cannot go
# unseen.
TRACED_CALLS = ("open,openat,creat,write,pwrite64,writev,pwritev,pwritev2,fsync,fdatasync,"
                "sync,syncfs,sync_file_range,close,link,linkat,rename,renameat,renameat2,"
                "unlink,unlinkat,chmod,fchmod,fchmodat,chown,fchown,fchownat,lchown,"
                "setxattr,lsetxattr,fsetxattr,removexattr,lremovexattr,fremovexattr,truncate,"
                "ftruncate,fallocate,mkdir,mkdirat,rmdir,dup,dup2,dup3,fcntl,mmap,copy_file_range,"
                "sendfile")
ACL = "system.posix_acl_access"
BLOCK = 4096
UMASK = 0o022
CALL = re.compile(r"^\d+ +(\w+)\((.*)\) += (-?\d+)(?:<([^>]*)>)?")


class Unmodelled(Exception):
    """A call on the folder that the persistence model does not cover."""


def split_arguments(text):
    """The top-level arguments of a call as strace prints it."""
    arguments, current, depth, quoted, i = [], "", 0, False, 0
    while i < len(text):
        c = text[i]
        if quoted:
            current += c
            if c == "\\":
                current += text[i + 1]
                i += 1
            elif c == '"':
                quoted = False
        elif c == '"':
            quoted, current = True, current + c
        elif c == "," and depth == 0:
            arguments.append(current.strip())
            current = ""
        else:
            depth += (c in "<[{(") - (c in ">]})")
            current += c
        i += 1
    if current.strip():
        arguments.append(current.strip())
    return arguments


def string_argument(argument):
    if not (argument.startswith('"') and argument.endswith('"')):
        raise Unmodelled("a string cut short or missing: %s" % argument)
    return codecs.escape_decode(argument[1:-1])[0]


def descriptor(argument):
    """(number, path shown for it) of an argument such as 3</a/b> or AT_FDCWD</a>."""
    match = re.match(r"^(-?\d+|AT_FDCWD)(?:<([^>]*)>)?", argument)
    if match is None:
        raise Unmodelled("not a descriptor: %s" % argument)
    return match.group(1), match.group(2)


class Recorder:
    """Turns the calls of a run into the steps of the model: data written to a file,
    its size, its metadata, its fsync; directory operations (an entry made, linked,
    renamed, removed) and the fsync of the folder. Files are numbered inodes."""

    def __init__(self, folder, entries, metadata):
        self.folder = folder
        self.entries = dict(entries)  # name: inode, as the run sees them
        self.metadata = dict(metadata)  # inode: (mode, uid, gid, acl), at the start
        self.next_inode = max(entries.values(), default=0) + 1
        self.descriptors = {}  # number: ["folder"] or [inode, position]
        self.steps = []

    def name_in_folder(self, path):
        """The entry's name for a path in the folder; None for a path elsewhere."""
        path = os.path.normpath(path)
        if path == self.folder:
            return ""
        if os.path.dirname(path) == self.folder:
            return os.path.basename(path)
        if path.startswith(self.folder + os.sep):
            raise Unmodelled("a path below the folder: %s" % path)
        return None

    def resolve(self, folder_argument, path_argument):
        path = string_argument(path_argument).decode()
        if not os.path.isabs(path):
            _, base = descriptor(folder_argument)
            path = os.path.join(base, path)
        return self.name_in_folder(path)

    def file_of(self, argument):
        number, shown = descriptor(argument)
        held = self.descriptors.get(number)
        if held is None and shown is not None and self.folder in shown:
            raise Unmodelled("a descriptor opened outside the record: %s" % argument)
        return held

    def new_inode(self, mode, uid, gid):
        inode = self.next_inode
        self.next_inode += 1
        self.metadata[inode] = (mode & 0o7777 & ~UMASK, uid, gid, None)
        return inode

    def directory(self, *step):
        kind, name, inode = step[0], step[1], step[2]
        if kind in ("create", "link"):
            self.entries[name] = inode
        elif kind == "rename":
            self.entries[step[3]] = self.entries.pop(name)
        elif kind == "unlink":
            del self.entries[name]
        self.steps.append(("directory",) + step)

    def add(self, line, uid, gid):
        match = CALL.match(line)
        if match is None:
            if self.folder in line:
                raise Unmodelled(line)
            return
        call, arguments, result, shown = match.groups()
        if int(result) < 0:
            return  # a failed call changes nothing
        arguments = split_arguments(arguments)
        handler = getattr(self, "call_" + call, None)
        touches = self.folder in line
        if handler is None:
            if touches:
                raise Unmodelled(line)
            return
        handler(arguments, int(result), shown, uid, gid)

    def open(self, folder_argument, path_argument, flags, mode, result, uid, gid):
        name = self.resolve(folder_argument, path_argument)
        if name is None:
            return
        if "O_TMPFILE" in flags:
            self.descriptors[str(result)] = [self.new_inode(mode, uid, gid), 0]
        elif name == "":
            self.descriptors[str(result)] = ["folder"]
        elif "O_CREAT" in flags and ("O_EXCL" in flags or name not in self.entries):
            inode = self.new_inode(mode, uid, gid)
            self.directory("create", name, inode)
            self.descriptors[str(result)] = [inode, 0]
        else:
            inode = self.entries[name]
            self.descriptors[str(result)] = [inode, 0]
            if "O_TRUNC" in flags and "O_RDONLY" not in flags:
                self.steps.append(("size", inode, 0))
        if "O_APPEND" in flags:
            raise Unmodelled("a file opened to append")

    def call_openat(self, a, result, shown, uid, gid):
        self.open(a[0], a[1], a[2], int(a[3], 8) if len(a) > 3 else 0, result, uid, gid)

    def call_open(self, a, result, shown, uid, gid):
        self.open("AT_FDCWD", a[0], a[1], int(a[2], 8) if len(a) > 2 else 0, result, uid, gid)

    def call_close(self, a, result, shown, uid, gid):
        self.descriptors.pop(descriptor(a[0])[0], None)

    def write(self, argument, offset, count):
        held = self.file_of(argument)
        if held is None or count == 0:
            return
        if held[0] == "folder":
            raise Unmodelled("a write to the folder")
        position = held[1] if offset is None else offset
        self.steps.append(("data", held[0], position, count))
        if offset is None:
            held[1] += count

    def call_write(self, a, result, shown, uid, gid):
        self.write(a[0], None, result)

    def call_pwrite64(self, a, result, shown, uid, gid):
        self.write(a[0], int(a[3]), result)

    def call_fsync(self, a, result, shown, uid, gid):
        held = self.file_of(a[0])
        if held is not None:
            self.steps.append(("folder-sync",) if held[0] == "folder" else ("sync", held[0]))

    def call_fdatasync(self, a, result, shown, uid, gid):
        held = self.file_of(a[0])
        if held is not None:
            if held[0] == "folder":
                raise Unmodelled("fdatasync of the folder")
            self.steps.append(("data-sync", held[0]))

    def call_sync(self, a, result, shown, uid, gid):
        self.steps.append(("everything-sync",))

    call_syncfs = call_sync

    def metadata_step(self, argument, what, value):
        held = self.file_of(argument)
        if held is not None:
            if held[0] == "folder":
                raise Unmodelled("the folder's own rules changed")
            self.steps.append(("metadata", held[0], what, value))

    def call_fchmod(self, a, result, shown, uid, gid):
        self.metadata_step(a[0], "mode", int(a[1], 8))

    def call_fchown(self, a, result, shown, uid, gid):
        self.metadata_step(a[0], "owner", (int(a[1]), int(a[2])))

    def call_fsetxattr(self, a, result, shown, uid, gid):
        if string_argument(a[1]).decode() != ACL:
            raise Unmodelled("an extended attribute: %s" % a[1])
        self.metadata_step(a[0], "acl", string_argument(a[2])[:int(a[3])])

    def call_fremovexattr(self, a, result, shown, uid, gid):
        if string_argument(a[1]).decode() != ACL:
            raise Unmodelled("an extended attribute: %s" % a[1])
        self.metadata_step(a[0], "acl", None)

    def call_fcntl(self, a, result, shown, uid, gid):
        if a[1].startswith("F_DUPFD") and self.file_of(a[0]) is not None:
            raise Unmodelled("a descriptor duplicated")

    def call_linkat(self, a, result, shown, uid, gid):
        source = string_argument(a[1]).decode()
        target = self.resolve(a[2], a[3])
        if target is None:
            return
        proc = re.match(r"^/proc/self/fd/(\d+)$", source)
        if proc is not None:
            inode = self.descriptors[proc.group(1)][0]
        elif "AT_EMPTY_PATH" in a[4] and source == "":
            inode = self.file_of(a[0])[0]
        else:
            inode = self.entries[self.resolve(a[0], a[1])]
        self.directory("link", target, inode)

    def rename(self, old, new):
        if old is None or new is None:
            raise Unmodelled("a rename into or out of the folder")
        self.directory("rename", old, self.entries[old], new)

    def call_rename(self, a, result, shown, uid, gid):
        self.rename(self.resolve("AT_FDCWD", a[0]), self.resolve("AT_FDCWD", a[1]))

    def call_renameat(self, a, result, shown, uid, gid):
        if len(a) > 4 and a[4] != "0":
            raise Unmodelled("a rename with flags: %s" % a[4])
        self.rename(self.resolve(a[0], a[1]), self.resolve(a[2], a[3]))

    call_renameat2 = call_renameat

    def call_unlinkat(self, a, result, shown, uid, gid):
        name = self.resolve(a[0], a[1])
        if name is not None:
            self.directory("unlink", name, self.entries[name])

    def call_unlink(self, a, result, shown, uid, gid):
        self.call_unlinkat(["AT_FDCWD", a[0], "0"], result, shown, uid, gid)


def record_run(folder, command, cwd, env, uid, gid):
    """Runs `command` under strace; returns the Recorder of its calls on `folder`,
    begun from the folder's entries, and the run's standard output."""
    entries, metadata, sizes = {}, {}, {}
    for inode, name in enumerate(sorted(os.listdir(folder)), start=1):
        entries[name] = inode
        metadata[inode] = file_rules(os.path.join(folder, name))
        sizes[inode] = os.path.getsize(os.path.join(folder, name))
    trace = os.path.join(cwd, "strace.txt")
    done = subprocess.run(["strace", "-f", "-qq", "-y", "-x", "-s", "128", "-o", trace,
                           "-e", "trace=" + TRACED_CALLS, "-e", "signal=none", *command],
                          cwd=cwd, env=env, input=b"", stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300, preexec_fn=lambda: os.umask(UMASK))
    recorder = Recorder(os.path.realpath(folder), entries, metadata)
    recorder.sizes = sizes
    with open(trace, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            recorder.add(line.rstrip("\n"), uid, gid)
    os.remove(trace)
    return recorder, done


def file_rules(path):
    """(mode, owner, group, access ACL or None) of a file."""
    info = os.lstat(path)
    try:
        acl = os.getxattr(path, ACL, follow_symlinks=False)
    except OSError:
        acl = None
    return (info.st_mode & 0o7777, info.st_uid, info.st_gid, acl)


# What a power cut may leave of a record.

def data_variants(durable, pending):
    """What the content of a file may be after a cut: `durable` is the list of its
    steps that an fsync made durable, `pending` those written since. Each result is a
    list of steps to apply. Bounded as described in HACKING.md."""
    variants = [durable, durable + pending]
    writes = [s for s in pending if s[0] == "data"]
    if writes:
        start = min(s[2] for s in writes)
        end = max(s[2] + s[3] for s in writes)
        first = (start // BLOCK + 1) * BLOCK
        middle = (start + end) // 2 // BLOCK * BLOCK
        last = (end - 1) // BLOCK * BLOCK
        for cut in sorted({first, middle, last, middle + 1000}):
            if start < cut < end:
                variants.append(durable + clip(pending, cut, None))
        if end - start > BLOCK:
            hole = max(middle, start)
            variants.append(durable + clip(pending, None, (hole, hole + BLOCK)))
        # The size reached the disk and none of the data.
        sizes = [s for s in pending if s[0] == "size"]
        variants.append(durable + sizes + [("size-at-least", writes[0][1], end)])
    return variants


def clip(steps, cut, hole):
    """`steps` with the bytes from `cut` on, or those in `hole`, never written; a
    file cut short keeps the size the bytes before the cut give it."""
    kept = []
    for step in steps:
        if step[0] != "data":
            kept.append(step)
            continue
        _, inode, offset, count = step
        pieces = [(offset, offset + count)]
        if cut is not None:
            pieces = [(a, min(b, cut)) for a, b in pieces if a < cut]
        if hole is not None:
            pieces = [p for a, b in pieces
                      for p in ((a, min(b, hole[0])), (max(a, hole[1]), b)) if p[0] < p[1]]
            if offset + count > hole[1] or (offset + count > hole[0] and not pieces):
                kept.append(("size-at-least", inode, offset + count))
        kept.extend(("data", inode, a, b - a) for a, b in pieces if a < b)
    return kept


def ordered_subsets(steps):
    """Every subset of `steps`, in every order."""
    for count in range(len(steps) + 1):
        for chosen in itertools.permutations(steps, count):
            yield list(chosen)


def subsets_in_order(steps):
    for count in range(len(steps) + 1):
        for chosen in itertools.combinations(steps, count):
            yield list(chosen)


def crash_points(steps):
    """The places of a cut: before each step, and after the last, but not between two
    writes to the same file, since a cut there leaves what one after the second
    leaves with part of the data lost."""
    for k in range(len(steps) + 1):
        if 0 < k < len(steps) and steps[k - 1][0] == steps[k][0] == "data" \
                and steps[k - 1][1] == steps[k][1]:
            continue
        yield k


def split_at_syncs(steps, inode):
    """The steps of `inode`, as (durable data, pending data, durable metadata,
    pending metadata) at the end of `steps`."""
    data, metadata = [], []
    durable_data = durable_metadata = 0
    for step in steps:
        if step[0] == "everything-sync":
            durable_data, durable_metadata = len(data), len(metadata)
        elif len(step) > 1 and step[1] == inode:
            if step[0] in ("data", "size"):
                data.append(step)
            elif step[0] == "metadata":
                metadata.append(step)
            elif step[0] == "sync":
                durable_data, durable_metadata = len(data), len(metadata)
            elif step[0] == "data-sync":
                durable_data = len(data)
    return (data[:durable_data], data[durable_data:], metadata[:durable_metadata],
            metadata[durable_metadata:])


def directory_variants(steps):
    durable, pending = [], []
    for step in steps:
        if step[0] == "directory":
            pending.append(step)
        elif step[0] in ("folder-sync", "everything-sync"):
            durable, pending = durable + pending, []
    if len(pending) > 5:
        raise Unmodelled("more than 5 directory operations pending: %r" % pending)
    return [durable + chosen for chosen in ordered_subsets(pending)]


def apply_directory(entries, steps):
    """The entries after `steps`, each applied as the effect it had when it was made,
    whatever came before it on the disk."""
    entries = dict(entries)
    for step in steps:
        kind, name, inode = step[1], step[2], step[3]
        if kind in ("create", "link"):
            entries[name] = inode
        elif kind == "rename":
            if entries.get(name) == inode:
                del entries[name]
            entries[step[4]] = inode
        elif kind == "unlink" and entries.get(name) == inode:
            del entries[name]
    return entries


def content_key(steps, size):
    """A key of the content that `steps` give a file of `size` bytes: its size, how
    much of its first bytes it still holds, and its written ranges, merged. Equal
    keys, equal bytes."""
    kept, ranges = size, []
    for step in steps:
        if step[0] == "size":
            size = step[2]
            kept = min(kept, size)
            ranges = [(a, min(b, size)) for a, b in ranges if a < size]
        elif step[0] == "size-at-least":
            size = max(size, step[2])
        else:
            _, _, offset, count = step
            ranges.append((offset, offset + count))
            size = max(size, offset + count)
    merged = []
    for a, b in sorted(ranges):
        if merged and a <= merged[-1][1]:
            merged[-1] = (merged[-1][0], max(merged[-1][1], b))
        else:
            merged.append((a, b))
    return size, kept, tuple(merged)


def apply_metadata(rules, steps):
    mode, uid, gid, acl = rules
    for _, _, what, value in steps:
        if what == "mode":
            mode = value
        elif what == "owner":
            uid = value[0] if value[0] != -1 else uid
            gid = value[1] if value[1] != -1 else gid
        else:
            acl = value
    return mode, uid, gid, acl


def power_cut_states(recorder, initial_entries):
    """Every state that a cut may leave of the record: (entries, {inode: (content key,
    rules)}) with no two alike, and the number of crash points."""
    states = {}
    points = 0
    for k in crash_points(recorder.steps):
        points += 1
        steps = recorder.steps[:k]
        for directory in directory_variants(steps):
            entries = apply_directory(initial_entries, directory)
            choices = []
            for inode in sorted(set(entries.values())):
                durable, pending, durable_rules, pending_rules = split_at_syncs(steps, inode)
                rules = apply_metadata(recorder.metadata[inode], durable_rules)
                size = recorder.sizes.get(inode, 0)
                choices.append([(inode, content_key(data, size), apply_metadata(rules, extra))
                                for data in data_variants(durable, pending)
                                for extra in subsets_in_order(pending_rules)])
            for files in itertools.product(*choices):
                files = {inode: (key, rules) for inode, key, rules in files}
                state = (tuple(sorted(entries.items())), tuple(sorted(files.items())))
                states[state] = None
    return list(states), points


def materialise(key, base, final):
    """The bytes of a content key: the written ranges from `final`, over `base`."""
    size, kept, ranges = key
    content = bytearray(base[:min(kept, size)].ljust(size, b"\0"))
    for a, b in ranges:
        content[a:b] = final[a:b]
    return bytes(content)


def digest(data):
    return hashlib.sha256(data).hexdigest()


class PowerLoss(ToolTestCase):
    """Every state that a power cut may leave of real runs, checked on disk, and the
    next run on each of them."""

    def setUp(self):
        super().setUp()
        if not harness.HOST.posix:
            self.skipTest("records the calls with strace")
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed")
        # A container may forbid tracing altogether.
        done = subprocess.run(["strace", "-o", os.devnull, "true"], stderr=subprocess.PIPE)
        if done.returncode != 0:
            self.skipTest("strace cannot trace here: %s" % done.stderr.decode().strip())

    def test_every_state_a_power_cut_may_leave(self):
        count = 300000
        fixtures = {
            "small": (products(b"A1", b"B2", b"C3"), b"A1\nC3\n", 1),
            "50 MB": (large_stock(count), b"".join(b"P%07d\r\n" % i for i in range(0, count, 2)),
                      count // 2),
        }
        self.assertGreater(len(fixtures["50 MB"][0]), 50 << 20)
        totals = {"records": 0, "points": 0, "states": 0, "old": 0, "new": 0}
        left = {}
        for size, (stock, symbols, removed) in fixtures.items():
            for form, failure in (("unnamed", ""), ("named", NAMED)):
                for acl in (False, True):
                    with self.subTest(size=size, form=form, acl=acl):
                        points, states = self.check_record(stock, symbols, removed, failure,
                                                           acl, totals, left)
                        print("\n%s file, %s temporary file%s: %d crash points, %d states"
                              % (size, form, ", ACL" if acl else "", points, states),
                              file=sys.stderr, end="")
        print("\n%(records)d records, %(points)d crash points: %(states)d power-cut states "
              "checked, the stock file old in %(old)d and new in %(new)d" % totals
              + "; states by the number of files left beside it: %s" % dict(sorted(left.items())),
              file=sys.stderr)

    def prepare_folder(self, stock, symbols, acl, leftover):
        for entry in os.listdir(self.folder):
            os.remove(self.path(entry))
        self.put(STOCK_NAME, stock)
        self.put(LIST_NAME, symbols)
        if leftover:
            # What a cut left of an earlier run: its unlink is a step of this one.
            self.put(ours("0123456789ab"), saved(b"A1")[:30])
        os.chmod(self.path(STOCK_NAME), 0o640)
        if os.geteuid() == 0:
            os.chown(self.path(STOCK_NAME), ALICE, SHOP)
        if acl:
            subprocess.run(["setfacl", "-m", "u:65534:rw", self.path(STOCK_NAME)], check=True)

    def check_record(self, stock, symbols, removed, failure, acl, totals, left):
        small = len(stock) < BLOCK
        self.prepare_folder(stock, symbols, acl, leftover=small)
        bases = {}
        for name in sorted(os.listdir(self.folder)):
            with open(self.path(name), "rb") as f:
                bases[name] = f.read()
        old_rules = file_rules(self.path(STOCK_NAME))
        env = {**os.environ, "LD_PRELOAD": PRELOAD, "STOCK_TRIM_FAIL": failure,
               "STOCK_TRIM_FAIL_PATH": "Desktop/xml"}
        recorder, done = record_run(self.folder, harness.HOST.command(), self.work, env,
                                    os.geteuid(), os.getegid())
        initial = {name: inode for inode, name in enumerate(sorted(bases), start=1)}
        bases = {initial[name]: content for name, content in bases.items()}
        self.assertEqual(done.stdout, removing(removed) + b"\n" + END + b"\n"
                         + harness.HOST.pause_prompt)
        finals = {}
        for name, inode in recorder.entries.items():
            with open(self.path(name), "rb") as f:
                finals[inode] = f.read()
        new = finals[recorder.entries[STOCK_NAME]]
        self.assertNotEqual(new, stock)
        self.assertEqual(file_rules(self.path(STOCK_NAME)), old_rules)
        written = {s[1] for s in recorder.steps if s[0] == "data"}
        self.assertLessEqual(written, set(finals), "data written to a file that is gone")
        self.assertIn("folder-sync", [s[0] for s in recorder.steps])

        states, points = power_cut_states(recorder, initial)
        context = {"old": digest(stock), "new": digest(new), "rules": old_rules,
                   "bases": bases, "finals": finals, "removed": removed}
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda state: self.check_state(state, context), states))
        problems = [p for problem, _, _ in results if problem for p in problem]
        self.assertEqual(problems[:10], [], "%d problems" % len(problems))
        found = [which for _, which, _ in results]
        # Both ends are reachable: a cut before the rename is durable, and one after.
        self.assertIn("old", found)
        self.assertIn("new", found)
        totals["records"] += 1
        totals["points"] += points
        totals["states"] += len(states)
        for _, which, beside in results:
            totals[which] += 1
            left[beside] = left.get(beside, 0) + 1
        return points, len(states)

    def check_state(self, state, context):
        """Puts `state` on disk in a folder of its own, checks it, runs the tool on it
        and checks the result; returns (problems, "old" or "new", files left beside)."""
        entries, files = dict(state[0]), dict(state[1])
        work, folder = harness.HOST.prepare()
        try:
            placed = {}
            for name, inode in sorted(entries.items()):
                path = os.path.join(folder, name)
                if inode in placed:
                    os.link(placed[inode], path)
                    continue
                key, rules = files[inode]
                with open(path, "wb") as f:
                    f.write(materialise(key, context["bases"].get(inode, b""),
                                        context["finals"].get(inode, b"")))
                place_rules(path, rules)
                placed[inode] = path
            problems, which = self.check_stock(folder, context, "after the cut")
            beside = len(set(os.listdir(folder)) - {STOCK_NAME, LIST_NAME})
            if which is not None:
                done = subprocess.run(harness.HOST.command(), cwd=work, input=b"",
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      timeout=300)
                count = context["removed"] if which == "old" else 0
                expected = removing(count) + b"\n" + END + b"\n" + harness.HOST.pause_prompt
                if (done.returncode, done.stdout, done.stderr) != (0, expected, b""):
                    problems.append("the next run: %r" % ((done.returncode, done.stdout,
                                                          done.stderr),))
                more, after = self.check_stock(folder, context, "after the next run")
                problems += more
                if after != "new":
                    problems.append("the next run left the %s file" % after)
                entries_after = sorted(os.listdir(folder))
                if entries_after != sorted([STOCK_NAME, LIST_NAME]):
                    problems.append("the next run left %s" % entries_after)
            return ["%s: %s" % (describe(state), p) for p in problems], which, beside
        finally:
            harness.HOST.clean(work, folder)

    def check_stock(self, folder, context, when):
        path = os.path.join(folder, STOCK_NAME)
        if not os.path.isfile(path) or os.path.islink(path):
            return ["%s, no stock file" % when], None
        with open(path, "rb") as f:
            found = digest(f.read())
        which = {context["old"]: "old", context["new"]: "new"}.get(found)
        problems = [] if which else ["%s, the stock file is neither the old nor the new" % when]
        rules = file_rules(path)
        if rules != context["rules"]:
            problems.append("%s, the rules %r are not the old %r" % (when, rules, context["rules"]))
        return problems, which


def place_rules(path, rules):
    mode, uid, gid, acl = rules
    if os.geteuid() == 0:
        os.chown(path, uid, gid)
    if acl is not None:
        os.setxattr(path, ACL, acl)
    else:
        try:
            os.removexattr(path, ACL)
        except OSError:
            pass
    os.chmod(path, mode)


def describe(state):
    entries, files = state
    return "entries %s, files %s" % (list(entries), [(i, k[0], k[1], len(k[2]), r[0])
                                                     for i, (k, r) in files])


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--preload", required=True)
    known, rest = parser.parse_known_args()
    PRELOAD = os.path.abspath(known.preload)
    sys.argv = [sys.argv[0], *rest]
    harness.main()
