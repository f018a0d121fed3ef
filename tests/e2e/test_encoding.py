#!/usr/bin/env python3
"""End-to-end tests: characters that must come back as they were, read by lxml.

A file in an 8-bit character set keeps its declaration, its own bytes and its
character references; text that a reference made of whitespace only survives the
next run; a document type declaration comes back as it stood, and a file whose
meaning hangs on the entities it declares is not rewritten. Every case runs twice,
and the second run must change no byte.

Usage: test_encoding.py --exe PATH [--host NAME] [unittest arguments]
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import ToolTestCase  # noqa: E402

etree = None  # lxml's, imported when the tests run: the fuzzer's seeds need no lxml


def setUpModule():
    global etree
    from lxml import etree


def stock(declaration, *items):
    return (declaration + b"\r\n<products>\r\n  <product_list>\r\n"
            + b"".join(b"    " + item + b"\r\n" for item in items)
            + b"  </product_list>\r\n</products>\r\n")


CP1250 = b'<?xml version="1.0" encoding="windows-1250"?>'

# name: (stock file, symbol list, indices of the products kept)
EIGHT_BIT = {
    # ę, œ, ć raw and as references, in text and in attribute values.
    "Windows1250RawAndReferences": (
        stock(CP1250,
              b'<product name="\xea &#281; &#x20AC;" note=\'\x9c&#263;\'><symbol>A1</symbol>'
              b"<name>\xea &#281; \x9c\xe6 &#x20AC; &lt;&#x1F600;</name></product>",
              b"<product><symbol>B2</symbol><name>\xb9</name></product>"),
        b"A1\r\n", [0]),
    "UsAsciiHoldingReferencesOnly": (
        stock(b"<?xml version='1.0' encoding='US-ASCII'?>",
              b"<product a='&#233;'><symbol>A1</symbol><name>caf&#233; &#x4E2D;</name></product>"),
        b"A1\n", [0]),
    # The symbol ą is one raw byte; the list holds it in the same character set.
    "Iso88592SymbolOfARawLetter": (
        stock(b'<?xml version="1.0" encoding="ISO-8859-2"?>',
              b"<product><symbol>\xb1</symbol><name>\xb6wieca</name></product>",
              b"<product><symbol>\xb6</symbol></product>"),
        b"\xb1\r\n", [0]),
    "DeclarationLongerThan4KiB": (
        stock(b'<?xml version="1.0"' + b" " * 5000 + b'encoding="windows-1250"?>',
              b"<product><symbol>A1</symbol><name>\x9c\xe6 &#281;</name></product>"),
        b"A1\n", [0]),
    "ReferenceInCdataStaysAsWritten": (
        stock(CP1250,
              b"<product><symbol>A1</symbol><note><![CDATA[caf&#233; \xea]]></note></product>"),
        b"A1\n", [0]),
    # A character from a reference compares as its UTF-8 bytes; the raw letter is
    # the same character in the file's own set, which the UTF-8 line also names.
    # "Ä™1", what the line's bytes read as in windows-1250, written as references,
    # is another symbol and goes.
    "SymbolWrittenAsReferenceWithUtf8List": (
        stock(CP1250,
              b"<product><symbol>&#281;1</symbol></product>",
              b"<product><symbol>\xea1</symbol></product>",
              b"<product><symbol>&#196;&#8482;1</symbol></product>"),
        "\u01191\n".encode("utf-8"), [0, 1]),
}

# name: (stock file, symbol list, count reported, indices of the elements kept)
WHITESPACE = {
    "SymbolOfASpace": (
        stock(b"<?xml version='1.0'?>",
              b"<product><symbol>&#32;</symbol></product>",
              b"<product><symbol>A1</symbol></product>"),
        b" \nA1\n", 0, [0, 1]),
    "TextOfReferencesOnly": (
        stock(b"<?xml version='1.0'?>",
              b"<product><symbol>A1</symbol><t>&#10;</t><u>&#x9;&#32;\t</u><v>&#13;</v>"
              b"<w> &#13;&#10;</w></product>"),
        b"A1\n", 0, [0]),
    "TextAfterAnElement": (
        stock(b"<?xml version='1.0'?>",
              b"<product><symbol>A1</symbol><a>x<b/>&#32;</a><c><d/>&#10;<e/></c></product>"),
        b"A1\n", 0, [0]),
    "TextStandingInProductList": (
        stock(b"<?xml version='1.0'?>",
              b"&#32;<product><symbol>A1</symbol></product>&#10;"),
        b"A1\n", 2, [0]),
    "EightBitFile": (
        stock(CP1250, b"<product><symbol>\xea</symbol><t>&#32;</t><u a='&#32;'/></product>"),
        b"\xea\n", 0, [0]),
}


def characters(product):
    """Every element of a product with its attributes, the text in it and the text
    after it (the product's own excepted)."""
    return [(element.tag, list(element.attrib.items()), element.text,
             element.tail if element is not product else None)
            for element in product.iter(etree.Element)]


def product_elements(document):
    """The elements among the product nodes of a file, as lxml reads it with its DTD:
    attribute defaults filled in, declared entities expanded."""
    parser = etree.XMLParser(attribute_defaults=True, load_dtd=True, no_network=True)
    return list(etree.fromstring(document, parser).find("product_list"))


class Characters(ToolTestCase):

    def run_twice(self, stock_file, symbols, count):
        first = self.run_tool(stock=stock_file, symbols=symbols)
        self.assertRun(first, [b"Object to remove: %d" % count, b"END"])
        second = self.run_tool()
        self.assertRun(second, [b"Object to remove: 0", b"END"])
        self.assertEqual(second.stock, first.stock, "the second run changed the file")
        return first

    def assertKeptAsRead(self, stock_file, after, kept):
        """The products `kept` of `stock_file` are those of `after`, character for
        character as lxml reads both. The fixtures hold no layout inside a product,
        so where one has no text the rewrite may only have put its indentation."""
        before = product_elements(stock_file)
        now = product_elements(after)
        self.assertEqual(len(now), len(kept))
        for index, product in zip(kept, now):
            old = characters(before[index])
            new = characters(product)
            self.assertEqual([view[:2] for view in new], [view[:2] for view in old])
            for (_, _, *was), (_, _, *written) in zip(old, new):
                for was_text, written_text in zip(was, written):
                    if was_text is None:
                        self.assertRegex(written_text or "\n", r"^\n\t*$")
                    else:
                        self.assertEqual(written_text, was_text)

    def test_eight_bit_files(self):
        for name, (stock_file, symbols, kept) in EIGHT_BIT.items():
            with self.subTest(name):
                count = len(product_elements(stock_file)) - len(kept)
                result = self.run_twice(stock_file, symbols, count)
                declared = etree.fromstring(stock_file).getroottree().docinfo.encoding
                self.assertTrue(result.stock.startswith(
                    b'<?xml version="1.0" encoding="%s"?>\n' % declared.encode()))
                self.assertEqual(etree.fromstring(result.stock).getroottree().docinfo.encoding,
                                 declared)
                self.assertKeptAsRead(stock_file, result.stock, kept)

    def test_us_ascii_file_stays_ascii(self):
        stock_file, symbols, _ = EIGHT_BIT["UsAsciiHoldingReferencesOnly"]
        self.assertTrue(self.run_twice(stock_file, symbols, 0).stock.isascii())

    def test_reference_in_cdata_stays_as_written(self):
        stock_file, symbols, _ = EIGHT_BIT["ReferenceInCdataStaysAsWritten"]
        self.assertIn(b"<![CDATA[caf&#233; \xea]]>", self.run_twice(stock_file, symbols, 0).stock)

    def test_whitespace_from_references(self):
        for name, (stock_file, symbols, count, kept) in WHITESPACE.items():
            with self.subTest(name):
                result = self.run_twice(stock_file, symbols, count)
                self.assertKeptAsRead(stock_file, result.stock, kept)

def doctyped(doctype, *items, declaration=b"<?xml version='1.0'?>"):
    return stock(declaration + b"\r\n" + doctype, *items)


def product(symbol, rest=b""):
    return b"<product><symbol>" + symbol + b"</symbol>" + rest + b"</product>"


# The DTD of a stock file: a default for `currency`, and quoted "]" and ">" in an
# entity value, an attribute default, a comment and a processing instruction.
SUBSET = (b'<!DOCTYPE products [\r\n  <!ATTLIST price currency CDATA "PLN">\r\n'
          b'  <!ENTITY unused "a]>b"> <!-- ]> --> <?note ]> ?>\r\n'
          b"  <!ATTLIST product note CDATA ']>'>\r\n]>")

# name: (stock file, symbol list, count reported, indices of the products kept,
#        the document type declaration as the rewrite must write it)
DECLARED = {
    "AttributeDefaults": (
        doctyped(SUBSET, product(b"A1", b"<price>1</price>"),
                 product(b"B2", b"<price currency='EUR'>2</price>"),
                 product(b"C3", b"<price>3</price>")),
        b"A1\nB2\n", 1, [0, 1], SUBSET),
    "ExternalSystemDtd": (
        doctyped(b'<!DOCTYPE   products SYSTEM "stock.dtd">', product(b"A1"), product(b"B2")),
        b"A1\n", 1, [0], b'<!DOCTYPE   products SYSTEM "stock.dtd">'),
    # Where the library decodes no reference, "&#0;" is no NUL.
    "NulReferencesWhereNoneIsDecoded": (
        doctyped(b"<!DOCTYPE products [<?pi &#0; ?> <!-- &#0; -->]>",
                 product(b"A1", b"<note><![CDATA[a &#0; b]]></note><!-- &#0; -->"
                         b"<?pi &#0; ?>")),
        b"A1\n", 0, [0], b"<!DOCTYPE products [<?pi &#0; ?> <!-- &#0; -->]>"),
    "Windows1250BytesInTheDtd": (
        doctyped(b"<!DOCTYPE products [<!ATTLIST name lang CDATA '\xbf\xf3\xb3'>]>",
                 product(b"\xbf1", b"<name>\xaf\xf3\xb3ta</name>"),
                 declaration=CP1250),
        b"\xbf1\n", 0, [0], b"<!DOCTYPE products [<!ATTLIST name lang CDATA '\xbf\xf3\xb3'>]>"),
}

# name: (stock file, symbol list, count reported): not rewritten.
REFUSED = {
    "EntityInText": (
        doctyped(b'<!DOCTYPE products [<!ENTITY eacute "\xc3\xa9">]>',
                 product(b"A1", b"<name>caf&eacute;</name>"), product(b"B2")),
        b"A1\n", 1),
    "EntityInAttribute": (
        doctyped(b'<!DOCTYPE products [<!ENTITY shop "Krak\xc3\xb3w">]>',
                 b"<product from='&shop;'><symbol>A1</symbol></product>", product(b"B2")),
        b"A1\n", 1),
    # KW-002 once expanded; as written it is no listed symbol.
    "EntityInASymbol": (
        doctyped(b'<!DOCTYPE products [<!ENTITY pfx "KW">]>', product(b"&pfx;-002"),
                 product(b"KW-003")),
        b"KW-002\nKW-003\n", 1),
    "EntityOfAnExternalDtd": (
        doctyped(b'<!DOCTYPE products SYSTEM "stock.dtd">', product(b"A1", b"<n>&nbsp;</n>")),
        b"A1\n", 0),
    "BillionLaughs": (
        doctyped(b'<!DOCTYPE products [<!ENTITY lol "lol">'
                 + b"".join(b'<!ENTITY lol%d "%s">' % (level, b"&lol%s;" % (
                     b"" if level == 1 else b"%d" % (level - 1)) * 10) for level in range(1, 10))
                 + b"]>", product(b"A1", b"<t>&lol9;</t>")),
        b"A1\n", 0),
    # The library takes these bytes as UTF-8; the declaration would be lost.
    "Latin1DeclaredAfterALineEnd": (
        b"\r\n" + stock(b"<?xml version='1.0' encoding='ISO-8859-1'?>", product(b"\xe91")),
        b"\xe91\n", 0),
    # Its escape sequences start with ESC, which would come back as "&#27;".
    "EscapeSequenceCharacterSet": (
        stock(b"<?xml version='1.0' encoding='iso-2022-jp'?>",
              product(b"A1", "<n>\u65e5\u672c</n>".encode("iso2022_jp")), product(b"B2")),
        b"A1\n", 1),
    "EscapeSequenceCharacterSetInUpperCase": (
        stock(b"<?xml version='1.0' encoding='ISO-2022-JP'?>",
              product(b"A1", "<n>\u65e5\u672c</n>".encode("iso2022_jp")), product(b"B2")),
        b"A1\n", 1),
    # The first declaration names no encoding; the second, which names an 8-bit set,
    # is a processing instruction to the library and could not be kept.
    "SecondOfThreeDeclarationsNamesWindows1250": (
        b"<?xml version='1.0'?>" + CP1250 + b"<?xml version='1.0'?>"
        + stock(b"", product(b"\xea1"), product(b"B2")), b"\xea1\n", 1),
    "DeclarationAfterAComment": (
        b"<!-- stock -->" + stock(CP1250, product(b"\xea1")), b"\xea1\n", 0),
}

# name: (what stands before the declaration): the declaration is kept.
STRAY = {
    "LineEnd": b"\r\n",
    "Spaces": b"   ",
    "TextLine": b"exported 2024-05-01 \xbf\r\n",
}


class Declared(ToolTestCase):

    def run_twice(self, stock_file, symbols, count):
        return Characters.run_twice(self, stock_file, symbols, count)

    def test_doctype_comes_back_as_it_stood(self):
        for name, (stock_file, symbols, count, kept, doctype) in DECLARED.items():
            with self.subTest(name):
                result = self.run_twice(stock_file, symbols, count)
                head = stock_file[:stock_file.index(b"?>") + 2]
                if b"encoding" not in head:
                    head = b'<?xml version="1.0"?>'
                self.assertTrue(result.stock.startswith(
                    head.replace(b"'", b'"') + b"\n" + doctype + b"\n<products>\n"), result.stock)
                Characters.assertKeptAsRead(self, stock_file, result.stock, kept)

    def test_doctype_of_a_utf16_file_comes_back_in_utf8(self):
        text = "<?xml version='1.0'?><!DOCTYPE products [<!ENTITY \u017c '\u017c\U0001F600'>]>" \
            "<products><product_list><product><symbol>A1</symbol></product>" \
            "</product_list></products>"
        result = self.run_twice(text.encode("utf-16"), b"A1\n", 0)
        self.assertEqual(result.stock, (
            "<?xml version=\"1.0\"?>\n<!DOCTYPE products [<!ENTITY \u017c '\u017c\U0001F600'>]>\n"
            "<products>\n\t<product_list>\n\t\t<product>\n\t\t\t<symbol>A1</symbol>\n"
            "\t\t</product>\n\t</product_list>\n</products>\n").encode())

    def test_entities_it_declares_stop_the_rewrite(self):
        for name, (stock_file, symbols, count) in REFUSED.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock_file, symbols=symbols)
                self.assertReadRefused(result, count, stock_file, at_rewrite=True)

    def test_declaration_after_stray_bytes_is_kept(self):
        body = stock(CP1250, product(b"\xbf1", b"<name>\xaf\xf3\xb3ta \xb3y\xbfka</name>"),
                     product(b"B2"))
        for name, before in STRAY.items():
            with self.subTest(name):
                result = self.run_twice(before + body, b"\xbf1\n", 1)
                self.assertTrue(result.stock.startswith(CP1250.replace(b"'", b'"') + b"\n"))
                Characters.assertKeptAsRead(self, body, result.stock, [0])

    def test_wide_byte_order_mark_is_no_stray_text(self):
        # The library reads a file that starts with a UTF-16 byte-order mark in
        # UTF-16: the 8-bit declaration after the mark is no declaration, and the
        # file, read so, is no XML. It is left as it is.
        body = stock(CP1250, product(b"\xb91"), product(b"X"))
        for name, mark in {"LittleEndian": b"\xff\xfe", "BigEndian": b"\xfe\xff"}.items():
            with self.subTest(name):
                result = self.run_tool(stock=mark + body, symbols=b"X\n")
                self.assertReadRefused(result, 0, mark + body)

    def test_predefined_entities_without_doctype(self):
        result = self.run_twice(stock(b"<?xml version='1.0'?>", product(
            b"A1", b"<n a='&quot;&apos;&lt;&amp;'>&lt;&gt;&amp;&apos;&quot; &eacute;</n>")),
            b"A1\n", 0)
        self.assertIn(b"<n a=\"&quot;'&lt;&amp;\">&lt;&gt;&amp;'\" &amp;eacute;</n>",
                      result.stock)


# The operator's list names ŻÓŁW-1, ŚĄ-2 and KUB-001; the stock file holds them
# (ŚĄ-2 written as references, which compare as UTF-8) and XYZ, which is unlisted.
LISTED = ["\u017b\u00d3\u0141W-1", "\u015a\u0104-2", "KUB-001"]


def polish_stock(charset):
    declaration = b'<?xml version="1.0" encoding="%s"?>' % charset.encode("ascii")
    return stock(declaration,
                 b"<product><symbol>" + LISTED[0].encode(charset) + b"</symbol></product>",
                 b"<product><symbol>&#346;&#x104;-2</symbol></product>",
                 b"<product><symbol>KUB-001</symbol></product>",
                 b"<product><symbol>XYZ</symbol></product>")


def saved_as(lines, encoding):
    """The list as an editor saves it: CRLF line ends, UTF-16 and "utf-8-sig" with
    their byte-order mark."""
    text = "".join(line + "\r\n" for line in lines)
    if encoding == "utf-16-le":
        return b"\xff\xfe" + text.encode(encoding)
    if encoding == "utf-16-be":
        return b"\xfe\xff" + text.encode(encoding)
    return text.encode(encoding)


def symbols_as_read(document):
    return [product.findtext("symbol") for product in product_elements(document)]


# Where Wine finds a Polish locale that the system may not have installed: built
# with localedef into a scratch folder and named by LOCPATH (no root needed).
POLISH_LOCALE = None


def polish_environment():
    """The environment in which Wine's ANSI code page is 1250, or None."""
    global POLISH_LOCALE
    if POLISH_LOCALE is None:
        POLISH_LOCALE = tempfile.mkdtemp(prefix="stock-trim-locale-")
        subprocess.run(["localedef", "-i", "pl_PL", "-f", "UTF-8",
                        os.path.join(POLISH_LOCALE, "pl_PL.UTF-8")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.isdir(os.path.join(POLISH_LOCALE, "pl_PL.UTF-8")):
        return None
    env = dict(os.environ, LANG="pl_PL.UTF-8", LOCPATH=POLISH_LOCALE)
    env.pop("LC_ALL", None)
    env.pop("LC_CTYPE", None)
    return env


def tearDownModule():
    if POLISH_LOCALE is not None:
        shutil.rmtree(POLISH_LOCALE, ignore_errors=True)


class ListEncodings(ToolTestCase):
    """A list keeps what it names in whichever encoding the operator saved it."""

    def test_eight_bit_stock_with_list_in_any_encoding(self):
        for charset in ["windows-1250", "ISO-8859-2"]:
            outputs = set()
            for encoding in [charset, "utf-8", "utf-8-sig", "utf-16-le", "utf-16-be"]:
                with self.subTest(stock=charset, list=encoding):
                    result = self.run_tool(stock=polish_stock(charset),
                                           symbols=saved_as(LISTED, encoding))
                    self.assertRun(result, [b"Object to remove: 1", b"END"])
                    self.assertEqual(symbols_as_read(result.stock), LISTED)
                    outputs.add(result.stock)
            self.assertEqual(len(outputs), 1, "the output depends on the list's encoding")

    def test_forms_that_name_other_characters_keep_nothing(self):
        cases = {
            # 日本 has no place in windows-1250: the line matches only as it stands,
            # never as a stand-in such as "??".
            "CharacterTheStockSetLacks": (
                "windows-1250", [b"??-1", b"&#x65E5;&#x672C;-1"], "\u65e5\u672c-1",
                ["\u65e5\u672c-1"]),
            # Ł is not in windows-1252; a best fit would make it L.
            "NoBestFit": ("windows-1252", [b"L-1", b"&#321;-1"], "\u0141-1", ["\u0141-1"]),
            # C5 BB is "Ż" in UTF-8 and "Ĺ»" in windows-1250: the raw bytes as they
            # stand and the UTF-8 reading keep; "Ĺ»" from references does not.
            "ValidAsUtf8AndAsWindows1250": (
                "windows-1250", [b"\xaf-1", b"\xc5\xbb-1", b"&#313;&#187;-1"], "\u017b-1",
                ["\u017b-1", "\u0139\u00bb-1"]),
        }
        for name, (charset, symbols, line, kept) in cases.items():
            with self.subTest(name):
                declaration = b'<?xml version="1.0" encoding="%s"?>' % charset.encode()
                stock_file = stock(declaration, *(b"<product><symbol>" + symbol
                                                  + b"</symbol></product>"
                                                  for symbol in symbols))
                result = self.run_tool(stock=stock_file, symbols=line.encode("utf-8") + b"\n")
                self.assertRun(result, [b"Object to remove: %d" % (len(symbols) - len(kept)),
                                        b"END"])
                self.assertEqual(symbols_as_read(result.stock), kept)

    def test_latin1_stock_with_latin1_or_utf8_list(self):
        stock_file = stock(b'<?xml version="1.0" encoding="ISO-8859-1"?>',
                           b"<product><symbol>Caf\xe9</symbol></product>",
                           b"<product><symbol>XYZ</symbol></product>")
        for encoding in ["latin-1", "utf-8"]:
            with self.subTest(encoding):
                result = self.run_tool(stock=stock_file, symbols=saved_as(["Caf\u00e9"], encoding))
                self.assertRun(result, [b"Object to remove: 1", b"END"])
                self.assertEqual(symbols_as_read(result.stock), ["Caf\u00e9"])

    def test_utf8_stock_with_ansi_list(self):
        """Only Windows has an ANSI code page, and on a Polish one it is
        windows-1250; elsewhere a line that is not UTF-8 matches only as it stands."""
        stock_file = stock(b'<?xml version="1.0" encoding="UTF-8"?>',
                           *(b"<product><symbol>" + symbol.encode("utf-8") + b"</symbol></product>"
                             for symbol in LISTED))
        ansi_list = saved_as([LISTED[0], LISTED[2]], "windows-1250")
        runs = [("native", None, [LISTED[2]])]
        if isinstance(harness.HOST, harness.WineHost):
            env = polish_environment()
            if env is None:
                self.skipTest("no pl_PL locale could be built for Wine")
            # Wine's default here is C, whose ANSI code page is windows-1252.
            runs = [("Wine, Polish", env, [LISTED[0], LISTED[2]]),
                    ("Wine, default", None, [LISTED[2]])]
        for name, env, kept in runs:
            with self.subTest(name):
                result = self.run_tool(stock=stock_file, symbols=ansi_list, env=env)
                # The pause prompt comes in the locale's language.
                self.assertTrue(result.stdout.startswith(
                    b"Object to remove: %d\nEND\n" % (3 - len(kept))), result.stdout)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(symbols_as_read(result.stock), kept)


if __name__ == "__main__":
    harness.main()
