"""Runs the built stock-trim executable on prepared input files.

The tool reads and writes fixed paths under one folder, "C:/Users/...", which this
file reads from src/fixedNames.h with the other names the tool uses on disk, and
writes the messages that this file reads from src/messages.h. On Linux
that is a relative path, so every run gets a scratch working directory holding a
folder named "C:"; a host can place the folder elsewhere (under Wine it is the real
drive C: of the Wine prefix, on Windows the real folder of that name).
"""

import argparse
import ast
import os
import re
import shutil
import signal
import sys
import subprocess
import tempfile
import unittest
from dataclasses import dataclass, field


def _source_header(name):
    """The text of src/`name`."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", name)
    with open(header, encoding="utf-8") as f:
        return f.read()


def _fixed_names():
    """The #define lines of src/fixedNames.h, where the tool's own names are written."""
    return {name: ast.literal_eval(value) for name, value in
            re.findall(r"^#define STOCK_TRIM_(\w+) (.+)$", _source_header("fixedNames.h"), re.M)}


def _messages():
    """The messages of src/messages.h, where the tool's console lines are written, as
    bytes by the constant's name without its "Message"."""
    return {name: ast.literal_eval(value).encode() for name, value in
            re.findall(r'^inline constexpr char (\w+)Message\[\] = (".*");$',
                       _source_header("messages.h"), re.M)}


_NAMES = _fixed_names()
XML_FOLDER = _NAMES["FOLDER"]
STOCK_NAME = _NAMES["STOCK_NAME"]
LIST_NAME = _NAMES["LIST_NAME"]
_MESSAGES = _messages()
LIST_MESSAGE = _MESSAGES["listFailed"] + ("%s/%s\n" % (XML_FOLDER, LIST_NAME)).encode()
# The name of a temporary file beside the stock file, and a wildcard for one.
TEMPORARY_PREFIX = STOCK_NAME + _NAMES["TEMPORARY_MARKER"]
TEMPORARY_PATTERN = TEMPORARY_PREFIX + "*"


def is_temporary_name(name):
    """Whether `name` has the shape of a temporary file made beside the stock file."""
    digits = name[len(TEMPORARY_PREFIX):]
    return (name.startswith(TEMPORARY_PREFIX) and len(digits) == _NAMES["TEMPORARY_DIGITS"]
            and all(c in "0123456789abcdef" for c in digits))


# The tool's messages, and the stock files most tests start from.
DECLARATION = b'<?xml version="1.0"?>\n'
READ_FAILED = _MESSAGES["readFailed"]
WRITE_FAILED = _MESSAGES["writeFailed"]
END = _MESSAGES["end"]
TO_REMOVE = _MESSAGES["toRemove"]
# The tool's own key prompt, where no command interpreter prints one.
KEY_PROMPT = _MESSAGES["keyPrompt"]


def removing(count):
    return TO_REMOVE + b"%d" % count


def crlf(text):
    return text.replace(b"\n", b"\r\n")


def products(*symbols):
    """A stock file in the usual layout, one product per symbol."""
    items = b"".join(b"    <product><symbol>%s</symbol></product>\n" % s for s in symbols)
    return b"<products>\n  <product_list>\n" + items + b"  </product_list>\n</products>\n"


def saved(*symbols):
    """What the tool writes for a products() file keeping these symbols."""
    if not symbols:
        return DECLARATION + b"<products>\n\t<product_list />\n</products>\n"
    items = b"".join(b"\t\t<product>\n\t\t\t<symbol>%s</symbol>\n\t\t</product>\n" % s
                     for s in symbols)
    return DECLARATION + b"<products>\n\t<product_list>\n" + items + b"\t</product_list>\n</products>\n"


# Numeric ids that need no entry in /etc/passwd or /etc/group.
NOBODY = 65534
ALICE, BOB, SHOP = 61001, 61002, 61010


def as_user(uid, gid, groups=()):
    """A preexec function (run as root) that runs the tool as `uid`, with primary group
    `gid` and supplementary `groups` only."""
    def apply():
        os.setgroups(list(groups))
        os.setgid(gid)
        os.setuid(uid)
    return apply


def file_size_limit(limit, action=signal.SIG_DFL):
    """A preexec function: the tool may write files of up to `limit` bytes, with SIGXFSZ
    at `action`. At its default the signal ends a process that writes past the limit,
    unless the process ignores it."""
    def apply():
        import resource  # POSIX only, like the limit itself
        signal.signal(signal.SIGXFSZ, action)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def mount_small_file_system(case, path, size_mib):
    """Mounts a tmpfs of `size_mib` MiB on `path` for test `case`, or skips the test
    where mounting is not allowed (not root)."""
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dm" % size_mib, "tmpfs", path],
                          stderr=subprocess.PIPE)
    if done.returncode != 0:
        case.skipTest("cannot mount a file system: %r" % done.stderr)
    case.addCleanup(subprocess.run, ["umount", path], check=True)


def check_lists_refused(case, stock, lists):
    """Runs the tool of test `case` on `stock` with each of `lists` (name: symbol list):
    each is refused as unreadable, and the stock file is left alone."""
    for name, symbols in lists.items():
        with case.subTest(name):
            result = case.run_tool(stock=stock, symbols=symbols)
            case.assertRun(result, [removing(0), END], stderr=LIST_MESSAGE)
            case.assertUnchanged(result, stock)


class LinuxHost:
    """Runs the executable directly, with the fixed folder in a scratch directory."""

    posix = True
    pause_prompt = KEY_PROMPT + b"\n"

    retries_lost_runs = False

    def __init__(self, exe):
        self.exe = os.path.abspath(exe)

    def command(self, args=()):
        return [self.exe, *args]

    def prepare(self):
        """Returns (working directory, folder of the fixed paths), both empty."""
        work = tempfile.mkdtemp(prefix="stock-trim-e2e-")
        os.chmod(work, 0o755)
        folder = os.path.join(work, XML_FOLDER)
        os.makedirs(folder)
        return work, folder

    def clean(self, work, folder):
        shutil.rmtree(work, ignore_errors=True)

    def console(self, raw):
        """The console bytes as the tool meant them."""
        return raw


class WineHost:
    """Runs a Windows executable under Wine, with the fixed folder on drive C: of the
    Wine prefix ($WINEPREFIX, else ~/.wine). Wine looks names up regardless of case,
    so "C:/Users" is the prefix's drive_c/users. There is one such folder for every
    run, so the tests must run one at a time."""

    posix = False
    # Runs that Wine, not the tool, cut short are made again (see `lost_run`).
    retries_lost_runs = True
    # Wine's cmd.exe words the prompt of "pause" its own way (Windows' own writes
    # "continue . . . "), and writes no line end after it.
    pause_prompt = b"Press any key to continue... "

    # Lines that Wine itself writes to the standard error of the program it runs.
    NOISE = re.compile(rb"^(?:wine: |[0-9a-f]{4}:(?:fixme|err|warn|trace):)[^\r\n]*\n", re.M)

    def __init__(self, exe):
        self.exe = os.path.abspath(exe)
        prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
        self.drive_c = os.path.join(prefix, "drive_c")
        self.xml_folder = os.path.join(self.drive_c, "users", *XML_FOLDER.split("/")[2:])
        self.wine = shutil.which("wine") or shutil.which("wine64")
        if self.wine is None:
            raise RuntimeError("wine is not installed")
        if not os.path.isdir(os.path.join(self.drive_c, "users")):
            raise RuntimeError("no Wine prefix at %s: run wineboot first" % prefix)
        # Nothing of Wine's own on the console, and no window for a Mono or Gecko
        # download.
        os.environ.setdefault("WINEDEBUG", "-all")
        os.environ.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")

    def command(self, args=()):
        return [self.wine, self.exe, *args]

    def prepare(self):
        """Returns (working directory, folder of the fixed paths), both empty."""
        work = tempfile.mkdtemp(prefix="stock-trim-e2e-")
        shutil.rmtree(self.xml_folder, ignore_errors=True)
        os.makedirs(self.xml_folder)
        return work, self.xml_folder

    def clean(self, work, folder):
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)

    def lost_run(self, done):
        """How Wine lost the finished run `done`, or None. "wrote nothing": every run
        of the tool writes a line before it touches a file, so the run never got going
        (seen once in a fresh prefix). "wrote no key prompt": the tool's lines end
        with END and its status is 0, but the command interpreter that the final wait
        starts printed nothing, so that second program did not get going (seen once
        in CI, in a run like hundreds before it)."""
        console = self.console(done.stdout)
        if not console:
            return "wrote nothing"
        if done.returncode == 0 and console.endswith(b"\n" + END + b"\n"):
            return "wrote no key prompt"
        return None

    def console(self, raw):
        """The console bytes as the tool meant them: the C runtime writes every line
        end as CR LF, and anything else is a fault."""
        raw = self.NOISE.sub(b"", raw)
        if raw.replace(b"\r\n", b"").count(b"\n"):
            raise AssertionError("a line end without a carriage return: %r" % raw)
        return raw.replace(b"\r\n", b"\n")


class WindowsHost:
    """Runs a Windows executable on Windows itself, with the fixed folder where the
    tool looks for it: the real C:/Users/Administrator/Desktop/xml, made by the tests
    (the user must be allowed to create it) and removed after each. As under Wine,
    there is one such folder, so the tests must run one at a time, and the C runtime
    writes every line end as CR LF. It is no WineHost: what the suites allow for
    Wine's own ways does not apply."""

    posix = False
    # Runs are not made again: only Wine loses them.
    retries_lost_runs = False
    # Windows' own "pause" ends its prompt with a line end once a key (or the end of
    # its input) comes.
    pause_prompt = b"Press any key to continue . . . \n"
    NOISE = re.compile(rb"(?!)")  # Windows adds nothing to the program's streams

    def __init__(self, exe):
        self.exe = os.path.abspath(exe)
        self.xml_folder = os.path.abspath(XML_FOLDER)

    def command(self, args=()):
        return [self.exe, *args]

    # The folder and the console as under Wine.
    prepare = WineHost.prepare
    clean = WineHost.clean
    console = WineHost.console


HOST = None  # set by the test runner
TEST_TIME_LIMIT = None  # seconds that one test may take, or None; set by the test runner


class TestTimeLimit(AssertionError):
    """A test ran past TEST_TIME_LIMIT."""


def _time_limit_reached(signum, frame):
    raise TestTimeLimit("the test ran past its time limit of %d s" % TEST_TIME_LIMIT)


@dataclass
class Result:
    returncode: int
    stdout: bytes
    stderr: bytes
    stock: bytes = None  # the stock file after the run, None if it is not a file
    entries: list = field(default_factory=list)  # names in the folder after the run


class ToolTestCase(unittest.TestCase):
    """Base for tests that run the tool once or more."""

    maxDiff = None

    def setUp(self):
        if TEST_TIME_LIMIT:
            # The limit fails the test where it stands; a program it was running is
            # ended by the subprocess call it interrupts, or by the test's cleanup.
            signal.signal(signal.SIGALRM, _time_limit_reached)
            signal.alarm(TEST_TIME_LIMIT)
            self.addCleanup(signal.alarm, 0)
        self.work, self.folder = HOST.prepare()
        self.addCleanup(HOST.clean, self.work, self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def put(self, name, content):
        """Writes `content` (bytes, or str written as UTF-8) as file `name`."""
        if isinstance(content, str):
            content = content.encode("utf-8")
        with open(self.path(name), "wb") as out:
            out.write(content)

    def run_tool(self, stock=None, symbols=None, stdin=b"", args=(), preexec_fn=None,
                 timeout=120, env=None):
        """Writes the given inputs (None: leave absent) and runs the tool once, with
        `env` (a dict) added to its environment."""
        if stock is not None:
            self.put(STOCK_NAME, stock)
        if symbols is not None:
            self.put(LIST_NAME, symbols)
        kwargs = {}
        if env is not None:
            kwargs["env"] = {**os.environ, **env}
        if isinstance(stdin, bytes):
            kwargs["input"] = stdin
        else:
            kwargs["stdin"] = stdin

        def run_once():
            return subprocess.run(HOST.command(args), cwd=self.work, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, preexec_fn=preexec_fn,
                                  timeout=timeout, **kwargs)

        before = self.folder_files() if HOST.retries_lost_runs and "input" in kwargs else None
        done = run_once()
        lost = HOST.lost_run(done) if HOST.retries_lost_runs else None
        # A run that Wine cut short is made again, once, and said so; a fault of the
        # tool's own fails the second run too. One that wrote nothing touched no file;
        # one that went to its end is made again from the folder as it found it, where
        # that can be put back.
        silent = lost == "wrote nothing"
        if silent or (lost is not None and before is not None):
            print("\nWine run %s (status %d, stderr %r): run again" %
                  (lost, done.returncode, done.stderr[:200]), file=sys.stderr)
            if not silent:
                self.restore_folder(before)
            done = run_once()
        stock_path = self.path(STOCK_NAME)
        after = None
        if os.path.isfile(stock_path):
            with open(stock_path, "rb") as f:
                after = f.read()
        return Result(done.returncode, HOST.console(done.stdout), HOST.console(done.stderr),
                      after, sorted(os.listdir(self.folder)) if os.path.isdir(self.folder) else [])

    def folder_files(self):
        """The folder's files (name: content), or None when it holds anything but
        regular files, which could not be put back as they were."""
        if not os.path.isdir(self.folder):
            return None
        files = {}
        for entry in os.scandir(self.folder):
            if entry.is_symlink() or not entry.is_file():
                return None
            with open(entry.path, "rb") as f:
                files[entry.name] = f.read()
        return files

    def restore_folder(self, files):
        """Makes the folder hold exactly `files` (name: content) again."""
        for name in os.listdir(self.folder):
            os.remove(self.path(name))
        for name, content in files.items():
            self.put(name, content)

    def assertUnchanged(self, result, before):
        """The stock file is byte for byte `before`, and nothing was left beside it."""
        self.assertEqual(result.stock, before)
        self.assertEqual(result.entries, sorted([STOCK_NAME, LIST_NAME]))

    def assertReadRefused(self, result, count, before, at_rewrite=False):
        """The run reported READ_FAILED, counted `count` products, and left
        the stock file byte for byte `before` with nothing beside it. A file that cannot
        be read is reported at both reads (`count` then counts what parsed before the
        fault); with `at_rewrite`, a file read whole whose rewrite was refused, only
        after the count."""
        if at_rewrite:
            lines = [removing(count), READ_FAILED]
        else:
            lines = [READ_FAILED, removing(count), READ_FAILED]
        self.assertRun(result, lines + [END])
        self.assertUnchanged(result, before)

    def assertRun(self, result, stdout_lines, stderr=b""):
        """Exit status 0, these standard output lines then the key prompt, and `stderr`."""
        expected = b"".join(line + b"\n" for line in stdout_lines) + HOST.pause_prompt
        self.assertEqual(result.stdout, expected)
        self.assertEqual(result.stderr, stderr)
        self.assertEqual(result.returncode, 0)


def make_host(name, exe):
    """The host that runs `exe`: "linux" runs it directly, "wine" under Wine, "windows"
    directly on Windows."""
    if name == "linux":
        return LinuxHost(exe)
    if name == "wine":
        return WineHost(exe)
    if name == "windows":
        return WindowsHost(exe)
    raise ValueError("unknown host: " + name)


# The host of a run that names none: the system the tests run on.
DEFAULT_HOST = "windows" if os.name == "nt" else "linux"


def main():
    """Runs the tests of the calling module:
    main.py --exe PATH [--host NAME] [--test-time-limit SECONDS] [unittest args]."""
    global HOST, TEST_TIME_LIMIT
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="the stock-trim executable")
    parser.add_argument("--host", default=DEFAULT_HOST,
                        help="linux, wine or windows (default: %s)" % DEFAULT_HOST)
    parser.add_argument("--test-time-limit", type=int, default=None,
                        help="fail a test that runs longer than this many seconds (not on "
                             "Windows, which has no SIGALRM)")
    args, rest = parser.parse_known_args()
    if args.test_time_limit and not hasattr(signal, "SIGALRM"):
        parser.error("--test-time-limit needs SIGALRM, which this system lacks")
    HOST = make_host(args.host, args.exe)
    TEST_TIME_LIMIT = args.test_time_limit
    unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2)
