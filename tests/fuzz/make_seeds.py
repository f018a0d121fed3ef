#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus, made of the end-to-end test fixtures.

Usage: make_seeds.py FOLDER
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import harness  # noqa: E402
import test_encoding  # noqa: E402
import test_rewrite  # noqa: E402

SEPARATOR = b"\n#### symbole.txt\n"


def seeds():
    for name, (stock, symbols, _, _) in {**test_rewrite.REWRITES,
                                             **test_rewrite.CHARACTER_SETS}.items():
        yield name, stock + SEPARATOR + symbols
    for name, (stock, symbols, *_) in {**test_encoding.EIGHT_BIT,
                                       **test_encoding.WHITESPACE}.items():
        yield name, stock + SEPARATOR + symbols
    for name, (stock, symbols, *_) in {**test_encoding.DECLARED, **test_encoding.REFUSED}.items():
        yield name, stock + SEPARATOR + symbols
    yield "Utf16Doctype", ("<!DOCTYPE products [<!ENTITY e 'x'>]>"
                           "<products><product_list><product><symbol>&e;</symbol></product>"
                           "</product_list></products>").encode("utf-16") + SEPARATOR + b"x\n"
    for name, before in test_encoding.STRAY.items():
        yield "Stray" + name, before + test_encoding.stock(
            test_encoding.CP1250, test_encoding.product(b"\xbf1")) + SEPARATOR + b"\xbf1\n"
    # Every stock encoding of the list table, with lists in 8-bit sets and in UTF-8:
    # the first run converts an ISO-8859-1 file, whose list the second run must read
    # all the same.
    for name, (codec, declared, plain, (mixed, referenced), emoji) in \
            test_encoding.TABLE_STOCKS.items():
        texts = plain + [mixed, emoji, "A1"]
        file_codec = "utf-8" if codec == "utf-16" else codec
        stock_file = test_encoding.table_stock(codec, declared, [
            test_encoding.symbol_text(text, referenced if text == mixed else "", file_codec)
            for text in texts])
        for list_codec in dict.fromkeys([file_codec, "utf-8", "cp1250"]):
            listed = [text for text in texts if text.encode(list_codec, "ignore").decode(
                list_codec) == text]
            yield "Table%s-%s" % (name, list_codec), stock_file + SEPARATOR + \
                test_encoding.saved_as(listed, list_codec)
    yield "NoList", test_rewrite.RICH_STOCK
    # A list as Notepad saves it in UTF-16, with a symbol beyond ASCII.
    yield "Utf16List", harness.products("\u017c1".encode(), b"B2") + SEPARATOR + \
        "\ufeff\u017c1\r\n".encode("utf-16-le")
    yield "Broken", harness.products(b"A1", b"B2")[:-12] + SEPARATOR + b"A1\n"
    examples = os.path.join(HERE, "..", "..", "examples")
    with open(os.path.join(examples, "stany_quelso.xml"), "rb") as stock, \
            open(os.path.join(examples, "symbole.txt"), "rb") as symbols:
        yield "Example", stock.read() + SEPARATOR + symbols.read()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, content in seeds():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main()
