#!/usr/bin/env python3
"""End-to-end tests: what a run writes reads back the same, to lxml and to the next run.

A character reference to what no character can be (a surrogate, U+FFFE, U+FFFF, a
value past U+10FFFF, however many digits) refuses the rewrite in every encoding of
the stock file, in text and in attribute values; a control character comes back as a
reference to itself. A text that a comment or processing instruction split stays two
texts for the tool's next load and one for every other reader. A Latin-1
declaration after stray text reads as it does at the start. Every case runs twice; a rewritten file must decode in the encoding it declares, and lxml must read
it.

Usage: test_readback.py --exe PATH [--host NAME] [unittest arguments]
"""

import codecs
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import ToolTestCase, removing  # noqa: E402

etree = None  # lxml's, imported when the tests run


def setUpModule():
    global etree
    from lxml import etree


# name: (declared encoding, Python's codec for the file, a byte-order mark or none)
ENCODINGS = {
    "Utf8": ("UTF-8", "utf-8", b""),
    "Latin1": ("ISO-8859-1", "latin-1", b""),
    "Utf16": ("UTF-16", "utf-16-le", codecs.BOM_UTF16_LE),
    "Utf32": ("UTF-32", "utf-32-le", codecs.BOM_UTF32_LE),
    "Windows1250": ("windows-1250", "cp1250", b""),
    "UsAscii": ("US-ASCII", "ascii", b""),
}


def stock(encoding, *products):
    """A stock file in `encoding` (a key of ENCODINGS) holding `products` (text)."""
    declared, codec, mark = ENCODINGS[encoding]
    text = ('<?xml version="1.0" encoding="%s"?>\r\n<products>\r\n  <product_list>\r\n' % declared
            + "".join("    %s\r\n" % product for product in products)
            + "  </product_list>\r\n</products>\r\n")
    return mark + text.encode(codec)


def letter(encoding):
    """A letter beyond ASCII where the encoding has one, so that its bytes show."""
    return "e" if encoding == "UsAscii" else "\u00e9"


def decoded(data):
    """`data` decoded in the encoding that its byte-order mark or declaration names
    (UTF-8 when neither does); a UnicodeDecodeError when it does not decode."""
    for mark, codec in ((codecs.BOM_UTF32_LE, "utf-32-le"), (codecs.BOM_UTF16_LE, "utf-16-le"),
                        (codecs.BOM_UTF8, "utf-8")):
        if data.startswith(mark):
            return data[len(mark):].decode(codec)
    declared = re.match(rb"<\?xml[^>]*encoding=[\"']([^\"']+)[\"']", data)
    return data.decode(declared.group(1).decode("ascii") if declared else "utf-8")


def element_texts(document):
    """Every element of the product nodes as lxml reads them: name, attributes, and
    the text in it, as a reader joins it (comments and instructions left out), but
    for the line ends and indentation between elements, which the rewrite lays out
    anew."""
    found = []
    for product in etree.fromstring(document).find("product_list"):
        for element in product.iter(etree.Element):
            text = "".join(part for part in element.xpath(".//text()")
                           if part.strip() or "\n" not in part)
            found.append((element.tag, sorted(element.attrib.items()), text))
    return found


# References to what no character can be: each one is refused.
NO_CHARACTERS = {
    "SurrogatePair": "&#55357;&#56832;",
    "LoneLeadSurrogate": "&#xD800;",
    "LoneTrailSurrogate": "&#57343;",
    "PastTheLastCharacter": "&#1114112;",
    "PastTheLastInHex": "&#x110000;",
    "PastThirtyTwoBitsWrappingToA": "&#4294967361;",
    "PastThirtyTwoBitsWrappingToASurrogate": "&#x10000D800;",
    "ManyDigits": "&#99999999999;",
    "NonCharacterFFFE": "&#xFFFE;",
    "NonCharacterFFFF": "&#65535;",
}

# How each reference stands in a product: in a text and in an attribute value.
PLACES = {
    "Text": "<product><symbol>A1</symbol><name>%s1 %s %s</name></product>",
    "Attribute": "<product note='%s1 %s %s'><symbol>A1</symbol></product>",
}

UNLISTED = "<product><symbol>B2</symbol></product>"


class References(ToolTestCase):
    """Forbidden references × stock encodings × text and attribute values."""

    def run_twice(self, before):
        """Two runs with the list A1; returns both results."""
        first = self.run_tool(stock=before, symbols=b"A1\r\n")
        second = self.run_tool(symbols=b"A1\r\n")
        return first, second

    def test_reference_to_no_character_is_refused(self):
        for encoding in ENCODINGS:
            for place, product in PLACES.items():
                for name, reference in NO_CHARACTERS.items():
                    with self.subTest(encoding=encoding, place=place, reference=name):
                        before = stock(encoding, product % (letter(encoding), reference, "x"),
                                       UNLISTED)
                        for result in self.run_twice(before):
                            self.assertReadRefused(result, 1, before, at_rewrite=True)

    def test_control_character_comes_back_as_a_reference_to_itself(self):
        # Not XML 1.0 either (lxml reads neither file), but the library writes every
        # control character as this reference, so it reads the same on the next run.
        for encoding in ENCODINGS:
            for place, product in PLACES.items():
                with self.subTest(encoding=encoding, place=place):
                    before = stock(encoding, product % (letter(encoding), "&#1;", "&#x1F;"),
                                   UNLISTED)
                    first, second = self.run_twice(before)
                    self.assertRun(first, [removing(1), harness.END])
                    text = decoded(first.stock)
                    self.assertIn("%s1 &#01; &#31;" % letter(encoding), text)
                    self.assertNotIn("B2", text)
                    self.assertRun(second, [removing(0), harness.END])
                    self.assertEqual(second.stock, first.stock)

    def test_characters_around_the_forbidden_ones_are_kept(self):
        # The last character before the surrogates, the first after them, U+FFFD and
        # the last character of all, in every encoding.
        for encoding in ENCODINGS:
            for place, product in PLACES.items():
                with self.subTest(encoding=encoding, place=place):
                    before = stock(encoding,
                                   product % (letter(encoding), "&#xD7FF;&#xE000;",
                                              "&#xFFFD;&#1114111;"), UNLISTED)
                    first, second = self.run_twice(before)
                    self.assertRun(first, [removing(1), harness.END])
                    decoded(first.stock)
                    self.assertEqual(element_texts(first.stock), element_texts(before)[:-2])
                    self.assertRun(second, [removing(0), harness.END])
                    self.assertEqual(second.stock, first.stock)


# name: (stock encoding, product nodes, symbol list, texts split)
SPLIT_TEXTS = {
    "CommentInSymbol": ("Utf8", ["<product><symbol>KW-1<!-- old: 7 -->05</symbol></product>"],
                        "KW-1", 1),
    "InstructionInSymbol": ("Utf8", ["<product><symbol>KW-1<?erp field?>05</symbol></product>"],
                            "KW-1", 1),
    "SeveralInSymbol": (
        "Utf8", ["<product><symbol>KW-1<!-- a --><?b?>0<!---->5<?c d?>x</symbol></product>"],
        "KW-1", 3),
    "InOtherElements": (
        "Utf8", ["<product>lead<!-- a -->tail<symbol>A1</symbol>"
                 "<name>Kubek<?pi?> \u017c\u00f3\u0142ty</name><d>a<b>x<!--c-->y</b>z</d></product>"],
        "A1", 3),
    "BeforeACarriageReturnAndACdataEnd": (
        "Utf8", ["<product><symbol>A1</symbol><n>a<!-- x -->&#13;b<!-- y -->]]&gt;c</n>"
                 "<m>d<?pi?>&#32;</m></product>"],
        "A1", 2),
    "Windows1250Symbol": (
        "Windows1250", ["<product><symbol>\u0105-1<!-- old -->05</symbol>"
                        "<n>\u015b<?pi?>&#281;&#x20AC;</n></product>",
                        "<product><symbol>\u0105-105</symbol></product>"],
        "\u0105-1", 2),
    "Latin1Symbol": (
        "Latin1", ["<product><symbol>\u00e9-1<?erp?>05</symbol><n>\u00e0<!--x-->\u00fc</n></product>",
                   "<product><symbol>\u00e9-105</symbol></product>"],
        "\u00e9-1", 2),
    "Utf16Symbol": (
        "Utf16", ["<product><symbol>\u017c-1<!-- old -->05</symbol></product>",
                  "<product><symbol>\u017c-105</symbol></product>"],
        "\u017c-1", 1),
    # Whitespace alone between dropped markup, which the load drops too: the next
    # run reads the parts without it, as this one did; lxml reads it where it stood.
    "WhitespaceBetweenComments": (
        "Utf8", ["<product><symbol>A1</symbol><name>x<!--a--> <!--b-->y</name></product>"],
        "A1", 0),
    "WhitespaceBetweenACommentAndAnInstruction": (
        "Utf8", ["<product><symbol>A1</symbol><name>x<!--a-->\t<?b?>y<?c?>\r\n<!--d-->z</name>"
                 "</product>"],
        "A1", 0),
    "WhitespaceBesideAStartOrAnEnd": (
        "Utf8", ["<product><symbol>A1</symbol><n> <!--a-->lead<?z?> </n>"
                 "<d>a<!--c--> <b>x</b><!--e--> y<!--f--> <i/></d></product>"],
        "A1", 0),
    "WhitespaceInSymbol": (
        "Utf8", ["<product><symbol>KW<!--a--> <!--b-->1</symbol></product>",
                 "<product><symbol>KW 1</symbol></product>"],
        "KW", 0),
    "WhitespaceBeforeTheSymbol": (
        "Utf8", ["<product><symbol> <!--a-->KW-1<!--b--> </symbol></product>",
                 "<product><symbol> KW-1 </symbol></product>"],
        "KW-1", 0),
    "WhitespaceBesideCdataAndReferences": (
        "Utf8", ["<product><symbol>A1</symbol><n><![CDATA[c]]><!--q--> </n>"
                 "<m>&#32;<!--r--> <?s?>b<!--t--> <![CDATA[]]></m></product>"],
        "A1", 1),
    "WhitespaceOnlyAroundComments": (
        "Utf8", ["<product><symbol>A1</symbol><m>\r\n  <!--b-->\r\n  <i/><!--c-->\r\n</m>"
                 "</product>"],
        "A1", 0),
    "Windows1250Whitespace": (
        "Windows1250", ["<product><symbol>\u0105<!--a--> <?b?>1</symbol>"
                        "<n>\u015b<!--x-->\r\n<!--y-->\u0119</n></product>",
                        "<product><symbol>\u0105 1</symbol></product>"],
        "\u0105", 0),
    "Latin1Whitespace": (
        "Latin1", ["<product><symbol>\u00e9<?erp?> <!--a-->1</symbol></product>",
                   "<product><symbol>\u00e9 1</symbol></product>"],
        "\u00e9", 0),
    "Utf16Whitespace": (
        "Utf16", ["<product><symbol>\u017c<!--a--> <!--b-->1</symbol><n> <!--c-->\u0142</n></product>",
                  "<product><symbol>\u017c 1</symbol></product>"],
        "\u017c", 0),
}


class SplitTexts(ToolTestCase):
    """Texts that a dropped comment or processing instruction split."""

    def test_split_text_reads_the_same_on_the_next_run(self):
        for name, (encoding, items, listed, splits) in SPLIT_TEXTS.items():
            with self.subTest(name):
                before = stock(encoding, *items, UNLISTED)
                symbols = (listed + "\n").encode(ENCODINGS[encoding][1]
                                                 if encoding != "Utf16" else "utf-8")
                first = self.run_tool(stock=before, symbols=symbols)
                # Only the product named by the first part of its symbol is kept.
                self.assertRun(first, [removing(len(items)), harness.END])
                # Each split is kept for the library, which every other reader
                # reads as nothing.
                self.assertEqual(decoded(first.stock).count("<![CDATA[]]>"), splits)
                self.assertEqual(element_texts(first.stock),
                                 element_texts(stock(encoding, items[0])))
                second = self.run_tool(symbols=symbols)
                self.assertRun(second, [removing(0), harness.END])
                self.assertEqual(second.stock, first.stock)

    def test_parts_stay_apart_where_they_stood(self):
        result = self.run_tool(
            stock=stock("Utf8", "<product><symbol>KW-1<!-- old: 7 -->05</symbol></product>"),
            symbols=b"KW-1\n")
        self.assertRun(result, [removing(0), harness.END])
        self.assertIn(b"\t\t\t<symbol>KW-1<![CDATA[]]>05</symbol>\n", result.stock)


class Latin1AfterStrayText(ToolTestCase):
    """A Latin-1 declaration after a line end, spaces or a stray line: the file reads
    as Latin-1, as it does with the declaration at the start."""

    def test_reads_as_with_the_declaration_at_the_start(self):
        at_start = stock("Latin1", "<product><symbol>\u00e91</symbol><n>\u00e0 &#281;</n></product>",
                         UNLISTED)
        expected = self.run_tool(stock=at_start, symbols=b"\xe91\r\n").stock
        for name, stray in {"LineEnd": b"\r\n", "Spaces": b"   ", "LineEndAndTab": b"\n\t",
                            "StrayLine": b"exported 2026-12-01\r\n"}.items():
            with self.subTest(name):
                first = self.run_tool(stock=stray + at_start, symbols=b"\xe91\r\n")
                self.assertRun(first, [removing(1), harness.END])
                self.assertEqual(first.stock, expected)
                decoded(first.stock)
                self.assertEqual(element_texts(first.stock), element_texts(at_start)[:-2])
                second = self.run_tool(symbols=b"\xe91\r\n")
                self.assertRun(second, [removing(0), harness.END])
                self.assertEqual(second.stock, first.stock)


if __name__ == "__main__":
    harness.main()
