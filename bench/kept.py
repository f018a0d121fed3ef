#!/usr/bin/env python3
"""Prints the symbols of the products in a trimmed stock file, one per line, in
document order, so that the outputs of different programs can be compared even
though their bytes and character sets differ. Expects one <symbol> element per product, with plain
text, as the generator writes them."""

import codecs
import mmap
import re
import sys
from xml.sax.saxutils import unescape

SYMBOL = re.compile(rb"<symbol>([^<]*)</symbol>")
DECLARED = re.compile(rb"""^<\?xml[^>]*encoding=["']([A-Za-z0-9._-]+)["']""")


def main():
    with open(sys.argv[1], "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as data:
        declared = DECLARED.match(data[:4096])
        charset = codecs.lookup(declared.group(1).decode() if declared else "utf-8").name
        out = sys.stdout.buffer
        for match in SYMBOL.finditer(data):
            out.write(unescape(match.group(1).decode(charset)).encode("utf-8") + b"\n")


if __name__ == "__main__":
    main()
