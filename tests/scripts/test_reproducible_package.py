#!/usr/bin/env python3
"""scripts/package-windows gives the same zip byte for byte for the same commit: two
builds of it, each in a fresh clone of its own (folders of other names and lengths),
one after the other with other time zones, from pugixml's source package up.

Usage: test_reproducible_package.py [--keep] [unittest arguments]
Needs what scripts/package-windows installs; each build takes a minute or two.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

SOURCE = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ARGS = None  # set by main()


def git(*args, cwd=SOURCE):
    return subprocess.run(["git", *args], cwd=cwd, check=True, stdout=subprocess.PIPE,
                          text=True).stdout.strip()


def package(clone, time_zone):
    """Runs scripts/package-windows in `clone` and returns the path of the zip."""
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    env["TZ"] = time_zone
    subprocess.run([os.path.join(clone, "scripts", "package-windows"), "build-windows"],
                   cwd=clone, env=env, check=True, stdin=subprocess.DEVNULL)
    dist = os.path.join(clone, "dist")
    zips = [name for name in os.listdir(dist) if name.endswith(".zip")]
    if len(zips) != 1:
        raise AssertionError("expected one zip in %s, found %s" % (dist, zips))
    return os.path.join(dist, zips[0])


class Reproducible(unittest.TestCase):

    def test_two_builds_of_one_commit_give_the_same_zip(self):
        commit = git("rev-parse", "HEAD")
        scratch = tempfile.mkdtemp(prefix="stock-trim-reproducible-")
        if not ARGS.keep:
            self.addCleanup(shutil.rmtree, scratch, True)
        zips = []
        for folder, time_zone in (("a", "UTC0"), ("second-build-in-a-longer-folder", "EST+5")):
            clone = os.path.join(scratch, folder)
            subprocess.run(["git", "clone", "--quiet", "--no-checkout", SOURCE, clone], check=True)
            git("checkout", "--quiet", commit, cwd=clone)
            if zips:
                time.sleep(2)  # a zip keeps times to two seconds
            zips.append(package(clone, time_zone))
        with open(zips[0], "rb") as f:
            first = f.read()
        with open(zips[1], "rb") as f:
            second = f.read()
        for path, content in zip(zips, (first, second)):
            print("%s  %s" % (hashlib.sha256(content).hexdigest(), path), file=sys.stderr)
        self.assertEqual(os.path.basename(zips[0]), os.path.basename(zips[1]))
        self.assertTrue(first == second, "the two zips differ")
        # Their one date is the commit's, not the time of either build.
        committed = time.gmtime(int(git("log", "-1", "--format=%ct", commit)))
        with zipfile.ZipFile(zips[0]) as archive:
            entries = archive.infolist()
        self.assertEqual([e.filename for e in entries], ["README.txt", "stock-trim.exe"])
        for entry in entries:
            self.assertEqual(entry.date_time, tuple(committed[:5]) + (committed[5] // 2 * 2,))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--keep", action="store_true", help="keep the two clones and their builds")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
