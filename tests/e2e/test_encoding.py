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
from harness import END, ToolTestCase, removing  # noqa: E402

etree = None  # lxml's, imported when the tests run: the fuzzer's seeds need no lxml


def setUpModule():
    global etree
    from lxml import etree


def removed_then_end(count):
    """The output of a run that removes `count` products, up to its key prompt (which
    a locale may word in its own language)."""
    return removing(count) + b"\n" + END + b"\n"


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
    # is named by the line too (it may have been saved in windows-1250); "ę2" is not.
    "SymbolWrittenAsReferenceWithUtf8List": (
        stock(CP1250,
              b"<product><symbol>&#281;1</symbol></product>",
              b"<product><symbol>\xea1</symbol></product>",
              b"<product><symbol>&#196;&#8482;1</symbol></product>",
              b"<product><symbol>\xea2</symbol></product>"),
        "\u01191\n".encode("utf-8"), [0, 1, 2]),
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
        self.assertRun(first, [removing(count), END])
        second = self.run_tool()
        self.assertRun(second, [removing(0), END])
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
    # Its escape sequences start with ESC, which would come back as "&#27;".
    "EscapeSequenceCharacterSet": (
        stock(b"<?xml version='1.0' encoding='iso-2022-jp'?>",
              product(b"A1", "<n>\u65e5\u672c</n>".encode("iso2022_jp")), product(b"B2")),
        b"A1\n", 1),
    "EscapeSequenceCharacterSetByItsAlias": (
        stock(b"<?xml version='1.0' encoding='csISO2022JP'?>",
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

    def test_utf8_by_its_other_name(self):
        """csUTF8 is the registry's other name of UTF-8: such a file is UTF-8, and
        comes back with the plain declaration, also from behind stray text."""
        for name, stray in [("AtTheStart", b""), ("AfterALineEnd", b"\r\n")]:
            with self.subTest(name):
                stock_file = stray + stock(b"<?xml version='1.0' encoding='csUTF8'?>",
                                           product(LISTED[0].encode()), product(b"B2"))
                result = self.run_twice(stock_file, LISTED[0].encode() + b"\n", 1)
                self.assertTrue(result.stock.startswith(b'<?xml version="1.0"?>\n<products>'),
                                result.stock)
                self.assertEqual(symbols_as_read(result.stock), [LISTED[0]])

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


# Where Wine finds the locales that the system may not have installed: built with
# localedef into a scratch folder and named by LOCPATH (no root needed).
LOCALES = None


def locale_environment(name):
    """The environment in which Wine runs in the locale `name` (pl_PL: ANSI code
    page 1250, OEM 852; ja_JP: 932; zh_CN: 936; ko_KR: 949; zh_TW: 950; ru_RU: OEM
    866; de_DE: OEM 850; en_US: OEM 437), or None."""
    global LOCALES
    if LOCALES is None:
        LOCALES = tempfile.mkdtemp(prefix="stock-trim-locale-")
    folder = os.path.join(LOCALES, name + ".UTF-8")
    if not os.path.isdir(folder):
        subprocess.run(["localedef", "-i", name, "-f", "UTF-8", folder],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.isdir(folder):
        return None
    env = dict(os.environ, LANG=name + ".UTF-8", LOCPATH=LOCALES)
    env.pop("LC_ALL", None)
    env.pop("LC_CTYPE", None)
    return env


def polish_environment():
    """The environment in which Wine's ANSI code page is 1250, or None."""
    return locale_environment("pl_PL")


def tearDownModule():
    if LOCALES is not None:
        shutil.rmtree(LOCALES, ignore_errors=True)


class ListEncodings(ToolTestCase):
    """A list keeps what it names in whichever encoding the operator saved it."""

    def test_eight_bit_stock_with_list_in_any_encoding(self):
        for charset in ["windows-1250", "ISO-8859-2"]:
            outputs = set()
            for encoding in [charset, "utf-8", "utf-8-sig", "utf-16-le", "utf-16-be"]:
                with self.subTest(stock=charset, list=encoding):
                    result = self.run_tool(stock=polish_stock(charset),
                                           symbols=saved_as(LISTED, encoding))
                    self.assertRun(result, [removing(1), END])
                    self.assertEqual(symbols_as_read(result.stock), LISTED)
                    outputs.add(result.stock)
            self.assertEqual(len(outputs), 1, "the output depends on the list's encoding")

    def test_stock_declared_by_another_name_of_its_set(self):
        """A declaration may give ISO-8859-2 any name that IANA's registry gives it;
        the file keeps that declaration, its bytes and the products a UTF-8 list
        names, and the second run changes nothing. (Names with a colon, such as
        ISO_8859-2:1987, are known too, but XML allows none in a declaration.)"""
        for name in ["csISOLatin2", "iso-ir-101", "ISO_8859-2", "L2"]:
            with self.subTest(name):
                stock_file = polish_stock("ISO-8859-2").replace(
                    b'encoding="ISO-8859-2"', b'encoding="%s"' % name.encode())
                result = Characters.run_twice(self, stock_file, saved_as(LISTED, "utf-8"), 1)
                self.assertTrue(result.stock.startswith(
                    b'<?xml version="1.0" encoding="%s"?>\n' % name.encode()))
                self.assertIn(LISTED[0].encode("iso-8859-2"), result.stock)
                self.assertEqual(symbols_as_read(result.stock), LISTED)

    def test_tis_620_is_iso_8859_11(self):
        """The registry gives ISO-8859-11 as a name of TIS-620: a UTF-8 list keeps
        the Thai symbols of a file declared TIS-620."""
        if isinstance(harness.HOST, harness.WineHost):
            self.skipTest("Windows has no code page for ISO-8859-11")
        text = "\u0e01\u0e02-1"
        stock_file = table_stock("tis_620", "TIS-620", [text.encode("tis_620"), b"A1"])
        result = Characters.run_twice(self, stock_file, saved_as([text], "utf-8"), 1)
        self.assertEqual(symbols_as_read(result.stock), [text])

    def test_forms_that_name_other_characters_keep_nothing(self):
        cases = {
            # 日本 has no place in windows-1250: the line matches only as it stands,
            # never as a stand-in such as "??".
            "CharacterTheStockSetLacks": (
                "windows-1250", [b"??-1", b"&#x65E5;&#x672C;-1"], "\u65e5\u672c-1",
                ["\u65e5\u672c-1"]),
            # Ł is not in windows-1252; a best fit would make it L.
            "NoBestFit": ("windows-1252", [b"L-1", b"&#321;-1"], "\u0141-1", ["\u0141-1"]),
            # C5 BB is "Ż" in UTF-8 and "Ĺ»" in windows-1250: the line names both,
            # raw or from references; "Ż»" is neither.
            "ValidAsUtf8AndAsWindows1250": (
                "windows-1250", [b"\xaf-1", b"\xc5\xbb-1", b"&#313;&#187;-1", b"\xaf\xbb-1"],
                "\u017b-1", ["\u017b-1", "\u0139\u00bb-1", "\u0139\u00bb-1"]),
        }
        for name, (charset, symbols, line, kept) in cases.items():
            with self.subTest(name):
                declaration = b'<?xml version="1.0" encoding="%s"?>' % charset.encode()
                stock_file = stock(declaration, *(b"<product><symbol>" + symbol
                                                  + b"</symbol></product>"
                                                  for symbol in symbols))
                result = self.run_tool(stock=stock_file, symbols=line.encode("utf-8") + b"\n")
                self.assertRun(result, [removing(len(symbols) - len(kept)), END])
                self.assertEqual(symbols_as_read(result.stock), kept)

    def test_latin1_stock_with_latin1_or_utf8_list(self):
        stock_file = stock(b'<?xml version="1.0" encoding="ISO-8859-1"?>',
                           b"<product><symbol>Caf\xe9</symbol></product>",
                           b"<product><symbol>XYZ</symbol></product>")
        for encoding in ["latin-1", "utf-8"]:
            with self.subTest(encoding):
                result = self.run_tool(stock=stock_file, symbols=saved_as(["Caf\u00e9"], encoding))
                self.assertRun(result, [removing(1), END])
                self.assertEqual(symbols_as_read(result.stock), ["Caf\u00e9"])

    def test_noise_of_joined_files(self):
        """Two lists joined with "copy /b a.txt+b.txt" put the second one's byte-order
        mark at the start of a line; a line ended CR CR LF keeps a carriage return.
        Neither is part of a symbol."""
        stock_file = stock(b'<?xml version="1.0" encoding="UTF-8"?>',
                           *(product(symbol) for symbol in [b"A1", b"B2", "\u017b2".encode(),
                                                             b"C3", b"D4"]))
        first = "A1\r\n"
        cases = {
            "Utf8WithMarks": (b"\xef\xbb\xbf" + first.encode() + b"\xef\xbb\xbfB2\r\n"
                              + b"\xef\xbb\xbf" + "\u017b2\r\n".encode() + b"C3\r\r\n"),
            "Utf16LittleEndian": (b"\xff\xfe" + first.encode("utf-16-le") + b"\xff\xfe"
                                  + "B2\r\n\ufeff\u017b2\r\nC3\r\r\n".encode("utf-16-le")),
        }
        for name, symbols in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock_file, symbols=symbols)
                self.assertRun(result, [removing(1), END])
                self.assertEqual(symbols_as_read(result.stock), ["A1", "B2", "\u017b2", "C3"])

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
                    removed_then_end(3 - len(kept))), result.stdout)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(symbols_as_read(result.stock), kept)


# The table of list encodings against stock encodings. Each stock file holds, for
# its language: symbols of plain letters, a symbol that mixes the file's own letters
# with a character that only a reference can put in it (every referenced character
# is written as a reference in the UTF files too), and one with an emoji, always
# from a reference in an 8-bit file. "ŚRUBA-ą1" and "ŹRÓDŁO-ś" hold the letters in
# which windows-1250 and ISO-8859-2 differ; "NÓŻ-01" is valid UTF-8 in windows-1250.
POLISH_PLAIN = ["\u015aRUBA-\u01051", "\u0179R\u00d3D\u0141O-\u015b", "N\u00d3\u017b-01"]
# (python codec, declaration name, plain letters, mixed symbol (text, characters
#  written as references), emoji symbol)
TABLE_STOCKS = {
    "UTF-8": ("utf-8", "UTF-8", POLISH_PLAIN, ("KUBEK-\u0141\u00d3D\u0179-5\u20ac", "\u20ac"),
              "\u017b\u00d3\u0141W-\U0001F600"),
    "UTF-16": ("utf-16", "UTF-16", POLISH_PLAIN, ("KUBEK-\u0141\u00d3D\u0179-5\u20ac", "\u20ac"),
               "\u017b\u00d3\u0141W-\U0001F600"),
    "ISO-8859-1": ("latin-1", "ISO-8859-1", ["CR\u00c8ME-BR\u00dbL\u00c9E"],
                   ("MITGLIEDSBEITR\u00c4GE 300\u20ac\u20131023\u20ac", "\u20ac\u2013"),
                   "CAF\u00c9-\U0001F600"),
    "ISO-8859-2": ("iso8859_2", "ISO-8859-2", POLISH_PLAIN,
                   ("KUBEK-\u0141\u00d3D\u0179-5\u20ac", "\u20ac"), "\u017b\u00d3\u0141W-\U0001F600"),
    "ISO-8859-15": ("iso8859_15", "ISO-8859-15", ["CR\u00c8ME-BR\u00dbL\u00c9E-\u20ac"],
                    ("MITGLIEDSBEITR\u00c4GE 300\u20ac\u20131023\u20ac", "\u2013"),
                    "CAF\u00c9-\U0001F600"),
    "windows-1250": ("cp1250", "windows-1250", POLISH_PLAIN,
                     ("\u0141\u00d3D\u0179-5\u21926", "\u2192"), "\u017b\u00d3\u0141W-\U0001F600"),
    "KOI8-R": ("koi8_r", "KOI8-R", ["\u0421\u0422\u041e\u041b-1"],
               ("\u0427\u0410\u0419-5\u20ac", "\u20ac"), "\u041a\u041e\u0422-\U0001F600"),
}
def letters_of(codec):
    """Three letters beyond ASCII of an 8-bit set, as Python decodes it: the first
    from C0 on, where most sets have their letters, then from 80 on."""
    found = []
    for byte in [*range(0xC0, 0x100), *range(0x80, 0xC0)]:
        try:
            character = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            continue
        if character.isalpha() and len(found) < 3:
            found.append(character)
    return "".join(found)


# The other 8-bit sets the tool knows, by the name a declaration gives them: three
# of each set's letters, the same with an arrow that no 8-bit set has, and an emoji.
OTHER_SETS = {
    "windows-1251": "cp1251", "windows-1252": "cp1252", "windows-1253": "cp1253",
    "windows-1254": "cp1254", "windows-1255": "cp1255", "windows-1256": "cp1256",
    "windows-1257": "cp1257", "windows-1258": "cp1258", "windows-874": "cp874",
    "ISO-8859-3": "iso8859_3", "ISO-8859-4": "iso8859_4", "ISO-8859-5": "iso8859_5",
    "ISO-8859-6": "iso8859_6", "ISO-8859-7": "iso8859_7", "ISO-8859-8": "iso8859_8",
    "ISO-8859-9": "iso8859_9", "ISO-8859-10": "iso8859_10", "ISO-8859-11": "iso8859_11",
    "ISO-8859-13": "iso8859_13", "ISO-8859-14": "iso8859_14", "ISO-8859-16": "iso8859_16",
    "KOI8-U": "koi8_u", "cp852": "cp852", "cp866": "cp866", "cp850": "cp850",
    "cp437": "cp437",
}
for _name, _codec in OTHER_SETS.items():
    _letters = letters_of(_codec)
    TABLE_STOCKS[_name] = (_codec, _name, [_letters + "-1"],
                           (_letters + "-5\u2192", "\u2192"), _letters + "-\U0001F600")
# A file in US-ASCII holds every letter beyond ASCII from a reference.
TABLE_STOCKS["US-ASCII"] = ("ascii", "US-ASCII", ["CAF\u00c9-1"], ("CAF\u00c9-5\u2192", "\u2192"),
                            "CAF\u00c9-\U0001F600")
# Windows has no code page for these: there a list must be in the file's own set.
NO_WINDOWS_CODE_PAGE = {"ISO-8859-10", "ISO-8859-11", "ISO-8859-14", "ISO-8859-16"}


# The list encodings every host can read; "own" is the stock file's 8-bit set.
TABLE_LISTS = ["utf-8", "utf-8-sig", "utf-16-le", "utf-16-be", "own", "latin-1"]


def symbol_text(text, referenced, codec):
    """A symbol as the stock file holds it: `referenced` characters, and those that
    `codec` lacks, as references."""
    for character in referenced:
        text = text.replace(character, "&#%d;" % ord(character))
    return text.encode(codec, errors="xmlcharrefreplace")


def table_stock(codec, name, symbols):
    body = ('<?xml version="1.0" encoding="%s"?>\r\n<products>\r\n  <product_list>\r\n' % name
            ).encode(codec if codec != "utf-16" else "ascii")
    if codec == "utf-16":
        text = ('<?xml version="1.0" encoding="UTF-16"?>\r\n<products>\r\n  <product_list>\r\n'
                + "".join("    <product><symbol>%s</symbol></product>\r\n" % symbol.decode("utf-8")
                          for symbol in symbols)
                + "  </product_list>\r\n</products>\r\n")
        return text.encode("utf-16")
    return (body + b"".join(b"    <product><symbol>" + symbol + b"</symbol></product>\r\n"
                            for symbol in symbols)
            + b"  </product_list>\r\n</products>\r\n")


class ListEncodingTable(ToolTestCase):
    """Every stock encoding with every list encoding: a list line keeps the product
    that it names, whatever spelling the stock file gave its characters, and a second
    run with the same list changes no byte."""

    def run_table(self, lists, env=None):
        for stock_name, (codec, declared, plain, (mixed, referenced), emoji) in \
                TABLE_STOCKS.items():
            texts = plain + [mixed, emoji, "A1", "XYZ-9"]
            file_codec = "utf-8" if codec == "utf-16" else codec
            symbols = [symbol_text(text, referenced if text == mixed else "", file_codec)
                       for text in texts]
            stock_file = table_stock(codec, declared, symbols)
            for list_name, list_codec in lists:
                if (isinstance(harness.HOST, harness.WineHost) and list_name != "own"
                        and stock_name in NO_WINDOWS_CODE_PAGE):
                    continue
                list_codec = codec if list_codec == "own" else list_codec
                if list_name == "own" and list_codec in ("utf-8", "utf-16", "latin-1"):
                    continue  # the stock file's own encoding is among the others
                listed = []
                for text in texts[:-1]:
                    try:
                        text.encode(list_codec.replace("-sig", ""))
                        listed.append(text)
                    except UnicodeEncodeError:
                        pass  # the list cannot hold it: Notepad would write "?"
                if listed == ["A1"]:
                    continue
                with self.subTest(stock=stock_name, list=list_name):
                    first = self.run_tool(stock=stock_file, symbols=saved_as(listed, list_codec),
                                          env=env)
                    removed = len(texts) - len(listed)
                    self.assertTrue(first.stdout.startswith(
                        removed_then_end(removed)), first.stdout)
                    self.assertEqual(symbols_as_read(first.stock), listed)
                    second = self.run_tool(env=env)
                    self.assertTrue(second.stdout.startswith(removed_then_end(0)), second.stdout)
                    self.assertEqual(second.stock, first.stock, "the second run changed the file")

    def test_every_list_encoding_with_every_stock_encoding(self):
        self.run_table([(name, name) for name in TABLE_LISTS])

    def test_set_the_tool_does_not_know_needs_its_own(self):
        """A file in a set without a table is matched byte for byte: a list in the
        same set keeps its symbols, a list in UTF-8 does not."""
        for name, codec, text in [("Big5", "big5", "\u4e2d\u6587-1"),
                                  ("Shift_JIS", "shift_jis", "\u65e5\u672c-1")]:
            stock_file = table_stock(codec, name, [text.encode(codec), b"A1"])
            for list_codec, kept in [(codec, [text, "A1"]), ("utf-8", ["A1"])]:
                with self.subTest(stock=name, list=list_codec):
                    result = self.run_tool(stock=stock_file,
                                           symbols=saved_as([text, "A1"], list_codec))
                    self.assertRun(result, [removing(2 - len(kept)), END])
                    self.assertEqual([symbol.encode(codec) for symbol in kept],
                                     [element.findtext("symbol").encode(codec) for element in
                                      product_elements(result.stock)])

    def test_ansi_list_on_a_polish_windows(self):
        if not isinstance(harness.HOST, harness.WineHost):
            self.skipTest("only Windows has an ANSI code page")
        env = polish_environment()
        if env is None:
            self.skipTest("no pl_PL locale could be built for Wine")
        self.run_table([("ANSI", "cp1250")], env=env)


# The table of characters: each stock encoding with words of its language, each word
# in every spelling a stock file may give it, against each encoding a list may be
# saved in. Every line names its word once, in NFC.
import unicodedata  # noqa: E402

SNOWMAN = "\u2603"  # in none of the sets: only a reference puts it in an 8-bit file
POLISH_WORD = "\u0141\u00d3D\u0179"  # ŁÓDŹ
# (python codec, declared name, words, whether the tool reads the set's bytes)
CHARACTER_STOCKS = {
    "UTF-8": ("utf-8", "UTF-8", [POLISH_WORD, "\u30ac\u65e5\u672c", "\u4e2d\u6587\u5b57",
                                 "\ud55c\uae00", "CR\u00c8ME"], True),
    "UTF-16": ("utf-16", "UTF-16", [POLISH_WORD, "\u30ac\u65e5\u672c", "\u4e2d\u6587\u5b57",
                                    "\ud55c\uae00", "CR\u00c8ME"], True),
    "ISO-8859-1": ("latin-1", "ISO-8859-1", ["CR\u00c8ME"], True),
    "windows-1250": ("cp1250", "windows-1250", [POLISH_WORD], True),
    "windows-1251": ("cp1251", "windows-1251", ["\u041a\u0420\u0423\u0416\u041a\u0410\u0419"],
                     True),
    "windows-1252": ("cp1252", "windows-1252", ["\u00c4\u00dc\u00c9"], True),
    "ISO-8859-2": ("iso8859_2", "ISO-8859-2", [POLISH_WORD], True),
    # A set without a table: its own bytes are compared as they are.
    "Shift_JIS": ("shift_jis", "Shift_JIS", ["\u30ac\u65e5\u672c"], False),
}
SPELLINGS = ["raw", "references", "reference to a letter of the set",
             "reference outside the set", "NFD"]
CHARACTER_LISTS = [("UTF-8", "utf-8"), ("UTF-8 with BOM", "utf-8-sig"),
                   ("UTF-16 LE", "utf-16-le"), ("UTF-16 BE", "utf-16-be"), ("own", "own"),
                   ("ISO-8859-1", "latin-1")]


def reference(character):
    return "&#%d;" % ord(character)


def spelled(word, spelling, codec):
    """`word` and its tail as the stock file's text holds them, in `codec`: every
    character that `codec` lacks as a reference, and those that the spelling asks
    for."""
    if spelling == "references":
        text = "".join(reference(c) if ord(c) > 0x7F else c for c in word)
    elif spelling == "reference to a letter of the set":
        first = next(c for c in word if ord(c) > 0x7F)
        text = word.replace(first, reference(first), 1)
    elif spelling == "reference outside the set":
        text = word + reference(SNOWMAN)
    elif spelling == "NFD":
        text = unicodedata.normalize("NFD", word)
    else:
        text = word
    return text.encode(codec, errors="xmlcharrefreplace")


def characters_of(word, spelling):
    """The characters a reader sees in the symbol, in NFC."""
    text = word + SNOWMAN if spelling == "reference outside the set" else word
    return unicodedata.normalize("NFC", text)


def strict_bytes(symbol, codec, declared):
    """The symbol's bytes as the tool compares them by the plain rule: an 8-bit file's
    own bytes with references as UTF-8; otherwise UTF-8."""
    text = symbol.decode(codec if codec in ("utf-8", "latin-1") else "latin-1")
    decoded = re_reference.sub(lambda m: chr(int(m.group(1))), text)
    if codec in ("utf-8", "latin-1"):
        return decoded.encode("utf-8")
    # Each raw byte stays a byte; each reference becomes its UTF-8.
    out = b""
    for part in re_reference.split(symbol.decode("latin-1")):
        out += part.encode("latin-1") if not part.isdigit() else chr(int(part)).encode("utf-8")
    return out


import re  # noqa: E402

re_reference = re.compile(r"&#(\d+);")


def line_bytes(line, codec):
    """The bytes of a list line as the tool compares them: UTF-16 decoded to UTF-8."""
    return line.encode("utf-8") if codec.startswith("utf") else line.encode(codec)


class CharacterTable(ToolTestCase):
    """Stock encodings x the spellings of a symbol x list encodings: a line keeps the
    product whose symbol is its characters, whatever the spelling and normal form; a
    product that the plain rule keeps is always kept; lxml reads every rewritten file,
    and a second run with the same list changes no byte."""

    def check_case(self, stock_name, list_name, list_codec, env=None, counted=None, lacks=""):
        codec, declared, words, characters_known = CHARACTER_STOCKS[stock_name]
        file_codec = "utf-8" if codec == "utf-16" else codec
        products = []  # (symbol as written, characters)
        for word in words:
            for number, spelling in enumerate(SPELLINGS):
                products.append((spelled(word + "-%d" % number, spelling, file_codec),
                                 characters_of(word + "-%d" % number, spelling)))
        products.append((b"XYZ-9", "XYZ-9"))
        list_codec = codec if list_codec == "own" else list_codec
        lines = []
        for _, text in products[:-1]:
            try:
                text.encode(list_codec.replace("-sig", ""))
            except UnicodeEncodeError:
                continue  # the list cannot hold it
            if any(character in lacks for character in text):
                continue  # Python's codec spells it, the code page has it not
            if text not in lines:
                lines.append(text)
        if not lines:
            return 0
        stock_file = table_stock(codec, declared, [symbol for symbol, _ in products])
        if characters_known:
            expected = [text for _, text in products if text in lines]
        else:
            # Only the file's own bytes, listed in the same set, are compared.
            expected = [text for symbol, text in products
                        if text in lines and list_codec == codec and symbol == text.encode(codec)]
        listed_bytes = {line_bytes(line, list_codec) for line in lines}
        strict = [text for symbol, text in products
                  if strict_bytes(symbol, file_codec, declared) in listed_bytes]
        with self.subTest(stock=stock_name, list=list_name):
            first = self.run_tool(stock=stock_file, symbols=saved_as(lines, list_codec), env=env)
            self.assertTrue(first.stdout.startswith(
                removed_then_end(len(products) - len(expected))), first.stdout)
            kept = [unicodedata.normalize("NFC", symbol)
                    for symbol in symbols_as_read(first.stock)]
            self.assertEqual(kept, expected)
            self.assertTrue(set(strict) <= set(kept), strict)
            second = self.run_tool(env=env)
            self.assertTrue(second.stdout.startswith(removed_then_end(0)), second.stdout)
            self.assertEqual(second.stock, first.stock, "the second run changed the file")
        return 1

    def test_every_stock_spelling_and_list(self):
        cases = 0
        for stock_name in CHARACTER_STOCKS:
            for list_name, list_codec in CHARACTER_LISTS:
                if stock_name == "Shift_JIS" and list_name != "own":
                    continue  # a set without a table has no readings but its own
                cases += self.check_case(stock_name, list_name, list_codec)
        # Neither ŁÓDŹ nor КРУЖКАЙ has a place in an ISO-8859-1 list.
        self.assertEqual(cases, 7 * 6 - 3 + 1)

    def test_same_normal_form_on_every_build(self):
        """Composed letters of several scripts, the symbol decomposed and the line
        composed and the other way round: both builds put them into one form."""
        letters = [chr(code) for first, last in [(0xC0, 0x17F), (0x1E00, 0x1EFF), (0x386, 0x3CE),
                                                  (0x400, 0x4FF), (0x304C, 0x30F7), (0xAC00, 0xAC1F),
                                                  (0x929, 0x934)]
                   for code in range(first, last + 1)
                   if unicodedata.normalize("NFD", chr(code)) != chr(code)]
        words = ["%s-%d" % ("".join(letters[i:i + 4]), i) for i in range(0, len(letters), 4)]
        for name, stock_form, list_form in [("DecomposedSymbols", "NFD", "NFC"),
                                            ("DecomposedLines", "NFC", "NFD")]:
            with self.subTest(name):
                stock_file = table_stock("utf-8", "UTF-8", [
                    unicodedata.normalize(stock_form, word).encode("utf-8") for word in words]
                    + [b"XYZ-9"])
                lines = [unicodedata.normalize(list_form, word) for word in words]
                result = self.run_tool(stock=stock_file, symbols=saved_as(lines, "utf-8"))
                self.assertTrue(result.stdout.startswith(removed_then_end(1)), result.stdout)
                self.assertEqual(len(symbols_as_read(result.stock)), len(words))
        self.assertGreater(len(words), 100)

    def test_ansi_and_oem_lists_under_wine(self):
        if not isinstance(harness.HOST, harness.WineHost):
            self.skipTest("only Windows has ANSI and OEM code pages")
        # Python's cp950 spells katakana as Big5's ETEN extension (ガ as C7 44), which
        # Windows' code page 950 reads as private-use characters (U+F713): no Windows
        # program saves ガ so, and the line is left out of that list.
        for locale, list_name, list_codec, stocks, lacks in [
                ("pl_PL", "ANSI 1250", "cp1250", ["UTF-8", "UTF-16", "windows-1250",
                                                  "ISO-8859-2"], ""),
                ("ja_JP", "ANSI 932", "cp932", ["UTF-8", "UTF-16"], ""),
                ("zh_CN", "ANSI 936", "gbk", ["UTF-8", "UTF-16"], ""),
                ("ko_KR", "ANSI 949", "cp949", ["UTF-8", "UTF-16"], ""),
                ("zh_TW", "ANSI 950", "cp950", ["UTF-8", "UTF-16"], "\u30ac"),
                ("pl_PL", "OEM 852", "cp852", ["UTF-8", "windows-1250", "ISO-8859-2"], ""),
                ("ru_RU", "OEM 866", "cp866", ["windows-1251"], ""),
                ("de_DE", "OEM 850", "cp850", ["UTF-8", "ISO-8859-1", "windows-1252"], ""),
                ("en_US", "OEM 437", "cp437", ["windows-1252"], "")]:
            env = locale_environment(locale)
            if env is None:
                self.skipTest("no %s locale could be built for Wine" % locale)
            for stock_name in stocks:
                self.assertEqual(self.check_case(stock_name, list_name, list_codec, env=env,
                                                 lacks=lacks), 1)


class ListsThatNameNothing(ToolTestCase):
    """What the operator's documentation warns about: a line holds a whole symbol,
    so a spreadsheet's rows name none, and a symbol spread over lines matches none."""

    def test_spreadsheet_export_removes_every_product(self):
        stock_file = stock(b'<?xml version="1.0"?>', product(b"A1"), product(b"B2"))
        rows = "symbol;name;count\r\nA1;Mug;5\r\nB2;Cup;7\r\n"
        cases = {
            "CsvWithHeader": rows.encode("utf-8"),
            # Excel's "Unicode Text": UTF-16 with tabs between the columns.
            "ExcelUnicodeText": b"\xff\xfe" + rows.replace(";", "\t").encode("utf-16-le"),
        }
        for name, symbols in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock_file, symbols=symbols)
                self.assertRun(result, [removing(2), END])
                self.assertEqual(symbols_as_read(result.stock), [])

    def test_latin1_declaration_over_windows_1252_bytes(self):
        """The bytes 80-9F are control characters in ISO-8859-1, whatever
        windows-1252 makes of them (the euro sign, quotes, dashes)."""
        stock_file = stock(b'<?xml version="1.0" encoding="ISO-8859-1"?>',
                           b"<product><symbol>A1</symbol><name>\x80 \x84\x96</name></product>")
        result = self.run_tool(stock=stock_file, symbols=b"A1\r\n")
        self.assertRun(result, [removing(0), END])
        self.assertEqual(product_elements(result.stock)[0].findtext("name"), "\x80 \x84\x96")

    def test_category_of_products_goes_or_stays_whole(self):
        """A category inside the product list is one product node, with no symbol of
        its own: no line keeps it, and every product in it goes with it."""
        stock_file = stock(b'<?xml version="1.0"?>',
                           b"<category><product><symbol>A1</symbol></product>"
                           b"<product><symbol>B2</symbol></product></category>",
                           product(b"C3"))
        result = self.run_tool(stock=stock_file, symbols=b"A1\r\nB2\r\nC3\r\n")
        self.assertRun(result, [removing(1), END])
        self.assertEqual([element.tag for element in product_elements(result.stock)],
                         ["product"])
        self.assertEqual(symbols_as_read(result.stock), ["C3"])

    def test_symbol_over_several_lines_matches_no_line(self):
        stock_file = stock(b'<?xml version="1.0"?>', b"<product><symbol>\r\n  A1\r\n</symbol></product>",
                           product(b"B2"))
        result = self.run_tool(stock=stock_file, symbols=b"A1\r\n  A1\r\nB2\r\n")
        self.assertRun(result, [removing(1), END])
        self.assertEqual(symbols_as_read(result.stock), ["B2"])

if __name__ == "__main__":
    harness.main()
