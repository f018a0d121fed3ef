#!/usr/bin/env python3
"""End-to-end tests of the rewrite: the products kept, the report, and the exact bytes
written back, for the layouts, character sets and list lines a run meets.

Usage: test_rewrite.py --exe PATH [unittest arguments]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (DECLARATION, END, LIST_NAME, STOCK_NAME, ToolTestCase, crlf,  # noqa: E402
                     products, removing, saved)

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
            # A carriage return inside a line is part of it; one that ends it names
            # the symbol without it as well.
            "LoneCarriageReturnIsPartOfSymbol": (b"A1\rC3\nB2\r", [b"B2"]),
            "CtrlZEndsTheList": (b"A1\r\nB2\x1a\r\nC3\r\n", [b"A1", b"B2"]),
            "ByteOrderMarkNotPartOfFirstSymbol": (b"\xef\xbb\xbfA1\r\nD4\r\n", [b"A1", b"D4"]),
            "EmptyLinesSkipped": (b"\n\r\nA1\n\n", [b"A1"]),
        }
        for name, (symbols, kept) in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=self.STOCK, symbols=symbols)
                self.assertRun(result, [removing(4 - len(kept)), END])
                self.assertEqual(result.stock, saved(*kept))


if __name__ == "__main__":
    harness.main()
