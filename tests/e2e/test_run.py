#!/usr/bin/env python3
"""End-to-end tests: the built executable on real files, byte for byte.

Usage: test_run.py --exe PATH [unittest arguments]
"""

import errno
import os
import pty
import resource
import shutil
import signal
import stat
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import LIST_MESSAGE, LIST_NAME, STOCK_NAME, ToolTestCase  # noqa: E402

DECLARATION = b'<?xml version="1.0"?>\n'
READ_FAILED = b"Cannot read xml file"
WRITE_FAILED = b"Cannot write xml file"
END = b"END"


def removing(count):
    return b"Object to remove: %d" % count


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


RICH_STOCK = crlf(b"""<?xml version="1.0" encoding="UTF-8"?>
<!-- nightly export -->
<products generated="2026-12-01">
  <product_list>
    <product id="1" name="Tom &amp; Jerry" tab="a&#9;b" quote='say "hi"'>
      <symbol>A1</symbol>
      <name>Kubek \xc5\xbc\xc3\xb3\xc5\x82ty &#233; &#x4e2d; &lt;b&gt; &X; &#X41; R&D</name>
      <note><![CDATA[x < y && "z"]]></note>
      <desc>before<b>bold</b>after</desc>
      <empty>   </empty>
      <?pi dropped?>
    </product>
    <product id="2">
      <symbol>B2</symbol>
      <name>gone</name>
    </product>
    <product id="3"><symbol>C3</symbol><price currency="PLN">1.50</price></product>
  </product_list>
</products>
""")

RICH_SAVED = (DECLARATION + b"""<products generated="2026-12-01">
\t<product_list>
\t\t<product id="1" name="Tom &amp; Jerry" tab="a&#09;b" quote="say &quot;hi&quot;">
\t\t\t<symbol>A1</symbol>
\t\t\t<name>Kubek \xc5\xbc\xc3\xb3\xc5\x82ty \xc3\xa9 \xe4\xb8\xad &lt;b&gt; &amp;X; &amp;#X41; R&amp;D</name>
\t\t\t<note><![CDATA[x < y && "z"]]></note>
\t\t\t<desc>before<b>bold</b>after</desc>
\t\t\t<empty />
\t\t</product>
\t\t<product id="3">
\t\t\t<symbol>C3</symbol>
\t\t\t<price currency="PLN">1.50</price>
\t\t</product>
\t</product_list>
</products>
""")

# name: (stock file, symbol list, count reported, stock file after the run)
REWRITES = {
    "KeepsListedProductsAndRewritesTabIndented": (RICH_STOCK, b"A1\r\nC3\r\n", 1, RICH_SAVED),
    "EmptyListRemovesEveryProduct": (products(b"A1", b"B2", b"C3"), b"", 3, saved()),
    "SharedUnlistedSymbolRemovedEverywhere": (
        products(b"A1", b"B2", b"A1", b"C3", b"A1"), b"C3\n", 4, saved(b"C3")),
    "SymbolListedTwiceKeepsItsProducts": (
        products(b"A1", b"B2", b"A1"), b"A1\nA1\n", 1, saved(b"A1", b"A1")),
    "CaseAndSpacesAreNotIgnored": (
        products(b"A1", b"B2"), b"a1\n A1\nA1 \nB2\n", 1, saved(b"B2")),
    "SymbolTakenAsWritten": (
        b"<products><product_list>"
        b"<product><symbol> S1 </symbol></product>"
        b"<product><symbol><![CDATA[C&1]]></symbol></product>"
        b"<product><symbol>E&amp;1</symbol></product>"
        b"<product><symbol>   </symbol></product>"
        b"<product><symbol><b>N1</b></symbol></product>"
        b"<product><Symbol>U1</Symbol></product>"
        b"<product><symbol>F1</symbol><symbol>F2</symbol></product>"
        b"</product_list></products>",
        b" S1 \nC&1\nE&1\nN1\nU1\nF1\n", 3,
        DECLARATION + b"<products>\n\t<product_list>\n"
        b"\t\t<product>\n\t\t\t<symbol> S1 </symbol>\n\t\t</product>\n"
        b"\t\t<product>\n\t\t\t<symbol><![CDATA[C&1]]></symbol>\n\t\t</product>\n"
        b"\t\t<product>\n\t\t\t<symbol>E&amp;1</symbol>\n\t\t</product>\n"
        b"\t\t<product>\n\t\t\t<symbol>F1</symbol>\n\t\t\t<symbol>F2</symbol>\n\t\t</product>\n"
        b"\t</product_list>\n</products>\n"),
    "NodesWithoutSymbolAreRemoved": (
        b"<products><product_list>"
        b"<product><symbol>A1</symbol></product>"
        b"loose text<![CDATA[raw]]><product id='9'/><item><symbol>A1</symbol></item>"
        b"</product_list></products>",
        b"A1\n", 3,
        DECLARATION + b"<products>\n\t<product_list>\n"
        b"\t\t<product>\n\t\t\t<symbol>A1</symbol>\n\t\t</product>\n"
        b"\t\t<item>\n\t\t\t<symbol>A1</symbol>\n\t\t</item>\n"
        b"\t</product_list>\n</products>\n"),
    "OnlyFirstProductListIsWalked": (
        b"<products><product_list><p><symbol>A1</symbol></p></product_list>"
        b"<product_list><p><symbol>B2</symbol></p></product_list></products>",
        b"", 1,
        DECLARATION + b"<products>\n\t<product_list />\n\t<product_list>\n"
        b"\t\t<p>\n\t\t\t<symbol>B2</symbol>\n\t\t</p>\n\t</product_list>\n</products>\n"),
    # Written as it is, a carriage return would come back as a line feed.
    "CarriageReturnInTextStaysAReference": (
        b"<products><product_list><p><symbol>A1</symbol><t>a&#13;&#10;b&#xD;c</t>"
        b"<c><![CDATA[x\r\ny]]></c></p></product_list></products>",
        b"A1\n", 0,
        DECLARATION + b"<products>\n\t<product_list>\n\t\t<p>\n\t\t\t<symbol>A1</symbol>\n"
        b"\t\t\t<t>a&#13;\nb&#13;c</t>\n\t\t\t<c><![CDATA[x\ny]]></c>\n\t\t</p>\n"
        b"\t</product_list>\n</products>\n"),
    "ControlCharactersWrittenAsReferences": (
        b"<products><product_list><p a='x&#10;y'><symbol>A1</symbol><t>&#1;&#31;</t></p>"
        b"</product_list></products>",
        b"A1\n", 0,
        DECLARATION + b"<products>\n\t<product_list>\n\t\t<p a=\"x&#10;y\">\n"
        b"\t\t\t<symbol>A1</symbol>\n\t\t\t<t>&#01;&#31;</t>\n\t\t</p>\n\t</product_list>\n"
        b"</products>\n"),
}

LATIN1_STOCK = (b"<?xml version='1.0' encoding='ISO-8859-1'?>\n<products><product_list>"
                b"<p><symbol>\xe91</symbol></p><p><symbol>X</symbol></p></product_list></products>\n")
CP1250_STOCK = (b'<?xml version="1.0" encoding="windows-1250"?>\r\n<products><product_list>'
                b"<p><symbol>\xb9</symbol><n>\x9c\xe6</n></p><p><symbol>X</symbol></p>"
                b"</product_list></products>\r\n")
UTF16_TEXT = "<products><product_list><p><symbol>\u017c1</symbol></p><p><symbol>X</symbol></p></product_list></products>"

# name: (stock file, symbol list, count reported, stock file after the run)
CHARACTER_SETS = {
    "Latin1ComesBackInUtf8": (
        LATIN1_STOCK, b"\xc3\xa91\n", 1,
        DECLARATION + b"<products>\n\t<product_list>\n\t\t<p>\n\t\t\t<symbol>\xc3\xa91</symbol>\n"
        b"\t\t</p>\n\t</product_list>\n</products>\n"),
    # The library converts the file from Latin-1 and drops the inner declaration,
    # which names another set, as a processing instruction.
    "Latin1WithAnInnerWindows1250Declaration": (
        LATIN1_STOCK.replace(b"<product_list>",
                             b"<?xml version='1.0' encoding='windows-1250'?><product_list>"),
        b"\xc3\xa91\n", 1,
        DECLARATION + b"<products>\n\t<product_list>\n\t\t<p>\n\t\t\t<symbol>\xc3\xa91</symbol>\n"
        b"\t\t</p>\n\t</product_list>\n</products>\n"),
    "OtherEightBitKeepsBytesAndDeclaration": (
        CP1250_STOCK, b"\xb9\n", 1,
        b'<?xml version="1.0" encoding="windows-1250"?>\n<products>\n\t<product_list>\n'
        b"\t\t<p>\n\t\t\t<symbol>\xb9</symbol>\n\t\t\t<n>\x9c\xe6</n>\n\t\t</p>\n"
        b"\t</product_list>\n</products>\n"),
    # Not well-formed, but the library decodes it, and both reads of the file must
    # agree on the symbol: the reference stays one and is never taken for a byte.
    "SurrogateReferenceInEightBitFile": (
        CP1250_STOCK.replace(b"<symbol>X</symbol>", b"<symbol>&#xDC80;A</symbol>"),
        b"\xed\xb2\x80A\n", 1,
        b'<?xml version="1.0" encoding="windows-1250"?>\n<products>\n\t<product_list>\n'
        b"\t\t<p>\n\t\t\t<symbol>&#56448;A</symbol>\n\t\t</p>\n"
        b"\t</product_list>\n</products>\n"),
    "Utf8DeclarationBecomesPlain": (
        b'<?xml version="1.0" encoding="utf-8" standalone="yes"?>' + products(b"A1"), b"A1\n", 0,
        saved(b"A1")),
    "Utf8ByteOrderMarkDropped": (b"\xef\xbb\xbf" + products(b"A1", b"B2"), b"A1\n", 1,
                                 saved(b"A1")),
    "Utf16ComesBackInUtf8": (
        b"\xff\xfe" + UTF16_TEXT.encode("utf-16-le"), "\u017c1\n".encode("utf-8"), 1,
        DECLARATION + "<products>\n\t<product_list>\n\t\t<p>\n\t\t\t<symbol>\u017c1</symbol>\n"
        "\t\t</p>\n\t</product_list>\n</products>\n".encode("utf-8")),
}


def check_lists_refused(case, stock, lists):
    """Runs the tool of test `case` on `stock` with each of `lists` (name: symbol list):
    each is refused as unreadable, and the stock file is left alone."""
    for name, symbols in lists.items():
        with case.subTest(name):
            result = case.run_tool(stock=stock, symbols=symbols)
            case.assertRun(result, [removing(0), END], stderr=LIST_MESSAGE)
            case.assertUnchanged(result, stock)


class Rewrite(ToolTestCase):
    """The products kept, the report, and the exact bytes written back."""

    def check_table(self, table):
        for name, (stock, symbols, count, after) in table.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock, symbols=symbols)
                self.assertRun(result, [removing(count), END])
                self.assertEqual(result.stock, after)
                self.assertEqual(result.entries, [STOCK_NAME, LIST_NAME])

    def test_rewrites(self):
        self.check_table(REWRITES)

    def test_character_sets(self):
        self.check_table(CHARACTER_SETS)

    def test_second_run_changes_nothing_more(self):
        first = self.run_tool(stock=RICH_STOCK, symbols=b"A1\nC3\n")
        second = self.run_tool()
        self.assertRun(second, [removing(0), END])
        self.assertEqual(second.stock, first.stock)

    def test_arguments_are_ignored(self):
        result = self.run_tool(stock=products(b"A1", b"B2"), symbols=b"A1\n",
                               args=["--help", "B2"])
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(b"A1"))


class SymbolListFile(ToolTestCase):
    """How the lines of the symbol list file become symbols, seen through a run."""

    STOCK = products(b"A1", b"B2", b"C3", b"D4")

    def test_line_forms(self):
        # name: (symbol list, symbols kept)
        cases = {
            "LineFeeds": (b"A1\nC3\n", [b"A1", b"C3"]),
            "CarriageReturnLineFeeds": (b"A1\r\nC3\r\n", [b"A1", b"C3"]),
            "LastLineWithoutEnd": (b"A1\nC3", [b"A1", b"C3"]),
            "LoneCarriageReturnIsPartOfSymbol": (b"A1\rC3\nB2\r", []),
            "CtrlZEndsTheList": (b"A1\r\nB2\x1a\r\nC3\r\n", [b"A1", b"B2"]),
            "ByteOrderMarkNotPartOfFirstSymbol": (b"\xef\xbb\xbfA1\r\nD4\r\n", [b"A1", b"D4"]),
            "EmptyLinesSkipped": (b"\n\r\nA1\n\n", [b"A1"]),
        }
        for name, (symbols, kept) in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=self.STOCK, symbols=symbols)
                self.assertRun(result, [removing(4 - len(kept)), END])
                self.assertEqual(result.stock, saved(*kept))


class UnreadableInput(ToolTestCase):
    """A file that cannot be read never costs the stock file."""

    def test_missing_stock_file(self):
        result = self.run_tool(symbols=b"A1\n")
        self.assertRun(result, [READ_FAILED, removing(0), READ_FAILED, END])
        self.assertEqual(result.entries, [LIST_NAME])

    def test_broken_stock_file_is_left_as_it_was(self):
        # name: (stock file, count reported from what parses before the fault; a
        # product cut short by the fault is a product without its symbol)
        cases = {
            "Empty": (b"", 0),
            "WhitespaceOnly": (b" \r\n\t", 0),
            "DeclarationOnly": (b'<?xml version="1.0"?>\n<!-- nothing -->\n', 0),
            "BrokenAtStart": (b"<<products>" + products(b"A1")[10:], 0),
            "BrokenInTheMiddle": (products(b"A1", b"B2", b"C3").replace(b"<symbol>C3", b"<symbol C3"), 2),
            "TruncatedAtTheEnd": (products(b"A1", b"B2", b"C3")[:-12], 2),
            # Units that the conversion to UTF-8 would drop (a lone surrogate) or
            # could not write as a character (beyond U+10FFFF).
            "Utf16LoneSurrogateInDoctypeComment": (
                ("<!DOCTYPE products [<!-- \udb01 -->]>" + products(b"A1").decode())
                .encode("utf-16-le", "surrogatepass"), 0),
            "Utf16LoneLowSurrogateInText": (
                b"\xfe\xff" + products(b"A1", b"B\xed\xb0\x80").decode("utf-8", "surrogatepass")
                .encode("utf-16-be", "surrogatepass"), 0),
            "Utf32BeyondUnicode": (
                b"\xff\xfe\0\0" + products(b"A1", b"B2").decode().encode("utf-32-le")
                .replace("B2".encode("utf-32-le"), b"B\0\0\0\0\0\x11\0"), 0),
        }
        for name, (stock, count) in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock, symbols=b"B2\n")
                self.assertRun(result, [READ_FAILED, removing(count), READ_FAILED, END])
                self.assertUnchanged(result, stock)

    def test_document_that_is_no_stock_file_is_left_as_it_was(self):
        # A lenient reading finds markup in many files; only /products/product_list
        # makes one a stock file. name: stock file
        cases = {
            "JsonWithOneTag": b'[{"id": 7, "description": "<p>Porcelana</p>", "price": 9.5}]\n',
            "CsvWithOneTag": b"symbol;description\r\nA1;<b>Kubek</b> 250 ml\r\n",
            "Feed": b'<?xml version="1.0"?><rss><channel><item><title>A1</title></item>'
                    b"</channel></rss>",
            "Page": b"<!DOCTYPE html><html><body><p>stock</p></body></html>",
            "ProductsNotAtTheTop": b"<export>" + products(b"A1", b"B2") + b"</export>",
            "OtherDocumentElement": b"<?xml version='1.0'?><!-- c --><catalog><product_list>"
                                    b"<p><symbol>A1</symbol></p></product_list></catalog>",
            "NoProductList": b"<products>\n  <other/>\n</products>",
        }
        for name, stock in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock, symbols=b"B2\n")
                self.assertRun(result, [READ_FAILED, removing(0), READ_FAILED, END])
                self.assertUnchanged(result, stock)
        # Stray text around the products is dropped, as ever; the file is trimmed.
        stray = b"exported 2026-12-01\n" + products(b"A1", b"B2") + b"-- end --\n"
        result = self.run_tool(stock=stray, symbols=b"B2\n")
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(b"B2"))

    def test_content_after_a_nul_is_never_lost(self):
        # The library ends a text at a NUL, so a rewrite would drop what follows it.
        # name: (stock file, count reported)
        cases = {
            "NulReference": (products(b"A1", b"B2").replace(b"B2", b"B&#0;tail"), 1),
            "WrappingReference": (
                products(b"A1").replace(b"<product>", b"<product n='&#x100000000;z'>"), 0),
            "NulByteBeforeMoreXml": (products(b"A1") + b"\0<products/>", 0),
            "Utf16NulReference": (
                b"\xff\xfe" + products(b"A1", b"&#0;").decode().encode("utf-16-le"), 1),
        }
        for name, (stock, count) in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock, symbols=b"A1\n")
                self.assertRun(result, [removing(count), READ_FAILED, END])
                self.assertUnchanged(result, stock)
        padded = self.run_tool(stock=products(b"A1") + b"\0" * 64, symbols=b"A1\n")
        self.assertRun(padded, [removing(0), END])
        self.assertEqual(padded.stock, saved(b"A1"))
        # Text outside the document element is dropped unread, references and all.
        doctype = b"<!DOCTYPE products []>"
        # name: (stock file, stock file after the run)
        stray = {
            "NulReferenceAfterTheProducts": (products(b"A1", b"B2") + b"stray &#0; text",
                                             saved(b"A1")),
            "EntityAfterTheProductsUnderADoctype": (
                doctype + products(b"A1", b"B2") + b"&eacute;",
                DECLARATION + doctype + b"\n" + saved(b"A1")[len(DECLARATION):]),
        }
        for name, (stock, after) in stray.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock, symbols=b"A1\n")
                self.assertRun(result, [removing(1), END])
                self.assertEqual(result.stock, after)

    def test_stock_file_that_is_a_folder(self):
        os.mkdir(self.path(STOCK_NAME))
        result = self.run_tool(symbols=b"A1\n")
        self.assertRun(result, [READ_FAILED, removing(0), READ_FAILED, END])
        self.assertTrue(os.path.isdir(self.path(STOCK_NAME)))
        self.assertEqual(os.listdir(self.path(STOCK_NAME)), [])

    def test_missing_symbol_list_leaves_stock_file_alone(self):
        stock = products(b"A1", b"B2")
        result = self.run_tool(stock=stock)
        self.assertRun(result, [removing(0), END], stderr=LIST_MESSAGE)
        self.assertEqual(result.stock, stock)
        self.assertEqual(result.entries, [STOCK_NAME])

    def test_symbol_list_that_is_a_folder(self):
        stock = products(b"A1", b"B2")
        os.mkdir(self.path(LIST_NAME))
        result = self.run_tool(stock=stock)
        self.assertRun(result, [removing(0), END], stderr=LIST_MESSAGE)
        self.assertEqual(result.stock, stock)

    def test_symbol_list_that_is_not_text_leaves_stock_file_alone(self):
        # A NUL can stand in no stock symbol, so such a list could keep nothing.
        stock = products(b"A1", b"B2")
        listed = "A1\r\nB2\r\n"
        # name: symbol list
        cases = {
            "Utf16WithoutByteOrderMark": listed.encode("utf-16-le"),
            "Utf16OddLength": b"\xff\xfe" + listed.encode("utf-16-le") + b"\n",
            "Utf16UnpairedSurrogate": b"\xfe\xff" + listed.encode("utf-16-be") + b"\xd8\x3d",
            "NulInUtf8": b"A1\r\nB\x002\r\n",
        }
        check_lists_refused(self, stock, cases)

    def test_symbol_list_read_error(self):
        if not harness.HOST.posix:
            self.skipTest("a link into /proc")
        # Reading this file fails with EIO after it opened fine.
        stock = products(b"A1", b"B2")
        os.symlink("/proc/self/mem", self.path(LIST_NAME))
        result = self.run_tool(stock=stock)
        self.assertRun(result, [removing(0), END], stderr=LIST_MESSAGE)
        self.assertUnchanged(result, stock)

    def test_both_missing(self):
        result = self.run_tool()
        self.assertRun(result, [READ_FAILED, removing(0), END], stderr=LIST_MESSAGE)
        self.assertEqual(result.entries, [])

    def test_empty_symbol_list_is_read_without_message(self):
        result = self.run_tool(stock=products(b"A1"), symbols=b"")
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved())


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


def acl_of(path):
    """The file's access ACL as the kernel stores it, or None."""
    try:
        return os.getxattr(path, "system.posix_acl_access")
    except OSError as error:
        if error.errno != errno.ENODATA:
            raise
        return None


def file_size_limit(limit, action=signal.SIG_DFL):
    """A preexec function: the tool may write files of up to `limit` bytes, with SIGXFSZ
    at `action`. At its default the signal ends a process that writes past the limit,
    unless the process ignores it."""
    def apply():
        signal.signal(signal.SIGXFSZ, action)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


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


class FinalWait(ToolTestCase):
    """The run ends by waiting for one key, and then exits with status 0."""

    def setUp(self):
        super().setUp()
        if not harness.HOST.posix:
            self.skipTest("the terminal is a POSIX one")

    def test_input_that_is_closed_or_at_its_end(self):
        # name: standard input for the run
        cases = {"AtEnd": b"", "OneByte": b"x", "Closed": subprocess.DEVNULL}
        for name, stdin in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=products(b"A1"), symbols=b"A1\n", stdin=stdin,
                                       preexec_fn=(lambda: os.close(0)) if name == "Closed" else None)
                self.assertRun(result, [removing(0), END])

    def test_terminal_waits_for_one_key_and_is_left_as_it_was(self):
        for key in (b"x", b"\x03", b"\x1b[A"):
            with self.subTest(key=key):
                tool, master, slave, before, out = self.start_on_terminal()
                os.write(master, key)
                rest, err = tool.communicate(timeout=10)
                self.assertEqual(out + rest, self.OUTPUT + b"\n")
                self.assertEqual(err, b"")
                self.assertEqual(tool.returncode, 0)
                self.assertEqual(termios.tcgetattr(slave), before)
                # Nothing was echoed, and nothing of the key is left for the next program.
                os.set_blocking(master, False)
                with self.assertRaises(BlockingIOError):
                    os.read(master, 100)
                os.set_blocking(slave, False)
                with self.assertRaises(BlockingIOError):
                    os.read(slave, 100)

    def test_signal_during_the_wait_leaves_the_terminal_as_it_was(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number.name):
                tool, _, slave, before, out = self.start_on_terminal()
                tool.send_signal(number)
                rest, err = tool.communicate(timeout=10)
                self.assertEqual(out + rest, self.OUTPUT)
                self.assertEqual(err, b"")
                # Ended by the signal itself, as it would have without the tool's handler.
                self.assertEqual(tool.returncode, -number)
                self.assertEqual(termios.tcgetattr(slave), before)

    def test_signal_ignored_at_the_start_stays_ignored_during_the_wait(self):
        # As under nohup: the hang-up is ignored, and the wait goes on until a key.
        tool, master, slave, before, out = self.start_on_terminal(ignored=signal.SIGHUP)
        tool.send_signal(signal.SIGHUP)
        time.sleep(0.3)
        self.assertIsNone(tool.poll(), "the tool ended on an ignored SIGHUP")
        os.write(master, b"x")
        rest, err = tool.communicate(timeout=10)
        self.assertEqual(out + rest, self.OUTPUT + b"\n")
        self.assertEqual(err, b"")
        self.assertEqual(tool.returncode, 0)
        self.assertEqual(termios.tcgetattr(slave), before)

    OUTPUT = b"Object to remove: 0\nEND\nPress any key to continue . . . "

    def start_on_terminal(self, ignored=None):
        """Starts the tool with a pty as its input and waits for its prompt. Returns the
        process, both ends of the pty, the terminal's settings before the run and the
        output so far. The signals that end a process are at their default, but for
        `ignored`, which the tool starts with ignored."""
        self.put(STOCK_NAME, products(b"A1"))
        self.put(LIST_NAME, b"A1\n")
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        before = termios.tcgetattr(slave)

        def default_signals():
            for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
                signal.signal(number, signal.SIG_IGN if number == ignored else signal.SIG_DFL)
        tool = subprocess.Popen(harness.HOST.command(), cwd=self.work, stdin=slave,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=default_signals)
        self.addCleanup(self.stop, tool)
        out = b""
        while not out.endswith(b"Press any key to continue . . . "):
            chunk = tool.stdout.read1(100)
            self.assertTrue(chunk, "the tool ended before its prompt")
            out += chunk
        time.sleep(0.3)
        self.assertIsNone(tool.poll(), "the tool did not wait for a key")
        return tool, master, slave, before, out

    @staticmethod
    def stop(tool):
        if tool.poll() is None:
            tool.kill()
        tool.communicate()


class ClosedConsole(ToolTestCase):
    """Output that nobody reads any more neither stops the run nor changes its status."""

    def test_run_goes_on_when_a_console_stream_is_closed(self):
        stock = products(b"A1", b"B2")
        # name: (symbol list, the stream whose reader is gone, stock file after the run)
        cases = {
            "StandardOutput": (b"A1\n", "stdout", saved(b"A1")),
            # The list is missing, so its message goes to the closed stream.
            "StandardError": (None, "stderr", stock),
        }
        for name, (symbols, closed, after) in cases.items():
            with self.subTest(name):
                for entry in os.listdir(self.folder):
                    os.remove(self.path(entry))
                self.put(STOCK_NAME, stock)
                if symbols is not None:
                    self.put(LIST_NAME, symbols)
                reader, writer = os.pipe()
                os.close(reader)
                streams = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, closed: writer}
                # SIGPIPE at its default would end a process that writes to the pipe.
                tool = subprocess.run(harness.HOST.command(), cwd=self.work,
                                      stdin=subprocess.DEVNULL, timeout=60,
                                      preexec_fn=lambda: signal.signal(signal.SIGPIPE,
                                                                       signal.SIG_DFL),
                                      **streams)
                os.close(writer)
                self.assertEqual(tool.returncode, 0)
                if closed == "stdout":
                    self.assertEqual(tool.stderr, b"")
                else:
                    self.assertEqual(harness.HOST.console(tool.stdout),
                                     b"Object to remove: 0\nEND\n" + harness.HOST.pause_prompt)
                with open(self.path(STOCK_NAME), "rb") as f:
                    self.assertEqual(f.read(), after)
                self.assertEqual(len(os.listdir(self.folder)), 2 if symbols else 1)


if __name__ == "__main__":
    harness.main()
