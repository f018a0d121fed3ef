#!/usr/bin/env python3
"""End-to-end tests of input that cannot be read: a stock file or symbol list that is
missing, broken or no text never costs the stock file.

Usage: test_unreadable.py --exe PATH [unittest arguments]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (DECLARATION, END, LIST_MESSAGE, LIST_NAME, READ_FAILED,  # noqa: E402
                     STOCK_NAME, ToolTestCase, check_lists_refused, products, removing, saved)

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
            # Two trail surrogates in a row, which a check that took the first for
            # the lead of a pair would pass.
            "Utf16TwoLoneTrailSurrogatesInAName": (
                b"\xff\xfe" + products(b"A1").replace(b"</symbol>", b"</symbol><name>x\xed\xb0\x80"
                                                         b"\xed\xbf\xbfy</name>")
                .decode("utf-8", "surrogatepass").encode("utf-16-le", "surrogatepass"), 0),
            "Utf32LastSurrogate": (
                b"\xff\xfe\0\0" + products(b"A1", b"B2").decode().encode("utf-32-le")
                .replace("B2".encode("utf-32-le"), b"B\0\0\0\xff\xdf\0\0"), 0),
            "Utf32BeyondUnicode": (
                b"\xff\xfe\0\0" + products(b"A1", b"B2").decode().encode("utf-32-le")
                .replace("B2".encode("utf-32-le"), b"B\0\0\0\0\0\x11\0"), 0),
        }
        for name, (stock, count) in cases.items():
            with self.subTest(name):
                result = self.run_tool(stock=stock, symbols=b"B2\n")
                self.assertReadRefused(result, count, stock)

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
                self.assertReadRefused(result, 0, stock)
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
                self.assertReadRefused(result, count, stock, at_rewrite=True)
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

    def test_symbol_list_whose_size_is_not_known_ahead(self):
        if not harness.HOST.posix:
            self.skipTest("a link into /proc")
        # The system gives this file no size; it is read to its end all the same.
        with open("/proc/version", "rb") as f:
            line = f.read().split(b"\n")[0]
        if not line or any(c in line for c in b"<>&"):
            self.skipTest("/proc/version holds no plain line")
        os.symlink("/proc/version", self.path(LIST_NAME))
        result = self.run_tool(stock=products(line, b"B2"))
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved(line))

    def test_both_missing(self):
        result = self.run_tool()
        self.assertRun(result, [READ_FAILED, removing(0), END], stderr=LIST_MESSAGE)
        self.assertEqual(result.entries, [])

    def test_empty_symbol_list_is_read_without_message(self):
        result = self.run_tool(stock=products(b"A1"), symbols=b"")
        self.assertRun(result, [removing(1), END])
        self.assertEqual(result.stock, saved())


if __name__ == "__main__":
    harness.main()
