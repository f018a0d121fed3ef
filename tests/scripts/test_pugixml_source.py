#!/usr/bin/env python3
"""scripts/pugixml-source: the deb-src entry it makes from the machine's apt sources,
in both of their forms, tried on scratch copies.

Usage: test_pugixml_source.py [unittest arguments]
"""

import os
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "pugixml-source")

DEBIAN_12 = {
    "sources.list.d/debian.sources": """\
Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
""",
}

DEBIAN_11 = {
    "sources.list": """\
# deb cdrom:[Debian GNU/Linux 11.0.0 _Bullseye_]/ bullseye main
deb http://security.debian.org/debian-security bullseye-security main
deb-src http://deb.debian.org/debian bullseye main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bullseye main contrib  # the main archive
deb http://deb.debian.org/debian bullseye-updates main
""",
}

UBUNTU_22_04 = {
    "sources.list": """\
deb http://archive.ubuntu.com/ubuntu/ jammy main restricted
deb http://archive.ubuntu.com/ubuntu/ jammy-updates main restricted
deb http://archive.ubuntu.com/ubuntu/ jammy universe
deb http://archive.ubuntu.com/ubuntu/ jammy multiverse
deb http://security.ubuntu.com/ubuntu/ jammy-security main restricted universe
""",
    "sources.list.d/vendor.list": "deb [ signed-by=/etc/apt/keyrings/v.gpg ] https://v.example/apt jammy stable\n",
}

# A key written into the entry itself, on continuation lines.
SIGNED_BY_INLINE = """\
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGR...
 -----END PGP PUBLIC KEY BLOCK-----
"""

INLINE_KEY = {
    "sources.list.d/a-off.sources": """\
Types: deb
URIs: http://off.example/debian
Suites: trixie
Components: main
Enabled: no
""",
    "sources.list.d/debian.sources": """\
Types: deb deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main non-free-firmware
""" + SIGNED_BY_INLINE,
}

# name: (files below the apt folder, release codename, entry printed)
CASES = {
    "Deb822": (DEBIAN_12, "bookworm", """\
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""),
    "OneLineWithOptions": (DEBIAN_11, "bullseye", """\
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bullseye
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""),
    "OneLineComponentsOnSeveralLines": (UBUNTU_22_04, "jammy", """\
Types: deb-src
URIs: http://archive.ubuntu.com/ubuntu/
Suites: jammy
Components: main restricted universe multiverse
"""),
    "Deb822InlineKeyAndDisabledEntry": (INLINE_KEY, "trixie", """\
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main non-free-firmware
""" + SIGNED_BY_INLINE),
}


class SourceEntry(unittest.TestCase):

    def entry(self, files, codename):
        with tempfile.TemporaryDirectory() as scratch:
            etc = os.path.join(scratch, "apt")
            os.makedirs(os.path.join(etc, "sources.list.d"))
            for name, content in files.items():
                with open(os.path.join(etc, name), "w") as f:
                    f.write(content)
            release = os.path.join(scratch, "os-release")
            with open(release, "w") as f:
                f.write("ID=debian\nVERSION_CODENAME=%s\n" % codename)
            env = dict(os.environ, STOCK_TRIM_APT_ETC=etc, STOCK_TRIM_OS_RELEASE=release)
            return subprocess.run(["bash", SCRIPT, "--entry"], env=env, capture_output=True,
                                  text=True, timeout=30)

    def test_entries(self):
        for name, (files, codename, expected) in CASES.items():
            with self.subTest(name):
                done = self.entry(files, codename)
                self.assertEqual((done.returncode, done.stdout), (0, expected), done.stderr)

    def test_no_entry_for_the_release(self):
        done = self.entry(DEBIAN_11, "bookworm")
        self.assertNotEqual(done.returncode, 0)
        self.assertEqual(done.stdout, "")
        self.assertIn("no source entry for suite bookworm", done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
