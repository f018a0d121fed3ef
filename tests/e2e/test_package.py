#!/usr/bin/env python3
"""Checks of the Windows package that scripts/package-windows writes: what the zip
holds, its checksum, and that the executable is a release one (version resource and
manifest as Windows reads them, under Wine; no debug information, no path of the
machine that built it). The end-to-end suites run on the same executable apart.

Usage: test_package.py --zip ZIP --source SOURCE_DIR --build BUILD_DIR [unittest arguments]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_windows import helper, run_windows  # noqa: E402

ARGS = None  # set by main()

MESSAGES = [harness.TO_REMOVE, harness.END, harness.READ_FAILED, harness.WRITE_FAILED,
            harness.LIST_MESSAGE.rstrip(b"\n")]
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}


def project_version():
    """The version that CMakeLists.txt gives the project."""
    with open(os.path.join(ARGS.source, "CMakeLists.txt")) as f:
        return re.search(r"project\(stock-trim\s+VERSION\s+([0-9.]+)", f.read()).group(1)


class Package(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.unpacked = tempfile.mkdtemp(prefix="stock-trim-package-")
        with zipfile.ZipFile(ARGS.zip) as archive:
            cls.names = sorted(archive.namelist())
            archive.extractall(cls.unpacked)
        cls.exe = os.path.join(cls.unpacked, "stock-trim.exe")
        harness.HOST = harness.make_host("wine", cls.exe)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.unpacked, ignore_errors=True)

    def test_named_for_the_version_with_its_checksum_beside(self):
        version = project_version()
        name = os.path.basename(ARGS.zip)
        self.assertEqual(name, "stock-trim-%s-windows-x64.zip" % version)
        with open(ARGS.zip + ".sha256") as f:
            self.assertRegex(f.read(), r"^[0-9a-f]{64}  %s\n$" % re.escape(name))
        subprocess.run(["sha256sum", "--check", "--strict", name + ".sha256"],
                       cwd=os.path.dirname(ARGS.zip), check=True, stdout=subprocess.DEVNULL)

    def test_holds_the_executable_and_a_readme_for_notepad(self):
        self.assertEqual(self.names, ["README.txt", "stock-trim.exe"])
        with open(os.path.join(self.unpacked, "README.txt"), "rb") as f:
            readme = f.read()
        self.assertTrue(readme.endswith(b"\r\n"))
        self.assertNotRegex(readme.replace(b"\r\n", b""), rb"[\r\n]", "a line end that is not CR LF")
        self.assertIn(b"stock-trim " + project_version().encode(), readme)
        self.assertIn(harness.XML_FOLDER.replace("/", "\\").encode() + b"\\", readme)
        for message in MESSAGES:
            self.assertIn(b"\r\n" + message, readme)

    def test_version_resource(self):
        version = project_version()
        lines = run_windows(helper("resources"), "version", self.exe).splitlines()
        info = dict(line.split("=", 1) for line in lines)
        self.assertTrue(info.pop("FileDescription"))
        self.assertEqual(info, {
            "CompanyName": "stock-trim authors",
            "LegalCopyright": "stock-trim authors",
            "FixedFileVersion": version + ".0",
            "FileVersion": version,
            "ProductVersion": version,
            "ProductName": "stock-trim",
            "InternalName": "stock-trim",
            "OriginalFilename": "stock-trim.exe",
        })

    def test_manifest(self):
        manifest = ElementTree.fromstring(
            subprocess.run([harness.HOST.wine, helper("resources"), "manifest", self.exe],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True).stdout)
        levels = [e.get("level") for e in manifest.iter()
                  if e.tag == "{urn:schemas-microsoft-com:asm.v3}requestedExecutionLevel"]
        self.assertEqual(levels, ["asInvoker"])
        systems = {e.get("Id") for e in manifest.iter()
                   if e.tag == "{urn:schemas-microsoft-com:compatibility.v1}supportedOS"}
        self.assertEqual(systems, SUPPORTED_OS)

    def test_no_debug_information_or_build_paths(self):
        headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", "-t", self.exe],
                                 stdout=subprocess.PIPE, check=True).stdout.decode()
        sections = re.findall(r"^\s+\d+\s+(\S+)", headers, re.M)
        self.assertIn(".text", sections)
        self.assertEqual([s for s in sections if s.startswith((".debug", ".gnu_debug", ".stab"))], [])
        self.assertIn("SYMBOL TABLE:\nno symbols", headers)
        with open(self.exe, "rb") as f:
            content = f.read()
        for folder in (ARGS.source, ARGS.build):
            for spelling in (folder, folder.replace("/", "\\")):
                for encoding in ("utf-8", "utf-16-le"):
                    self.assertNotIn(spelling.encode(encoding), content)


    def test_vector_forms_compiled_in(self):
        # The quick stops' forms (src/quickStops.cpp) and the check of the processor
        # that picks one: SSE2 and AVX2 must be in every x64 build, whatever macros
        # its compiler defines. No other code of the executable uses 256-bit shuffles.
        code = subprocess.run(["x86_64-w64-mingw32-objdump", "-d", "--no-show-raw-insn", self.exe],
                              stdout=subprocess.PIPE, check=True).stdout.decode()
        self.assertRegex(code, r"\svpshufb\s.*%ymm", "the AVX2 form")
        self.assertRegex(code, r"\spcmpeqb\s.*%xmm", "the SSE2 form")
        self.assertRegex(code, r"\scpuid\b", "the processor's identification")
        self.assertRegex(code, r"\sxgetbv\b", "the registers the system saves")

    def test_no_fault_injection(self):
        # The stand-ins of the fault tests (tests/win32Faults.cpp), which read their
        # orders from the environment, belong to a build of their own.
        with open(self.exe, "rb") as f:
            content = f.read()
        for name in (b"STOCK_TRIM_FAIL", b"STOCK_TRIM_TRACE"):
            self.assertNotIn(name, content)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True, help="the package")
    parser.add_argument("--source", required=True, help="the source folder it was built from")
    parser.add_argument("--build", required=True, help="the build folder it was built in")
    ARGS, rest = parser.parse_known_args()
    ARGS.zip, ARGS.source, ARGS.build = (os.path.realpath(p) for p in (ARGS.zip, ARGS.source, ARGS.build))
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
