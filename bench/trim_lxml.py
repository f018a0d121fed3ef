#!/usr/bin/python3
"""The job of stock-trim done the way a Python user would do it, with lxml.

Reads the stock file and the symbol list at the tool's fixed relative paths,
removes every product of the first /products/product_list whose symbol is not in
the list, reports the count like the tool and writes the stock file over itself.
"""

from lxml import etree

STOCK_FILE = "C:/Users/Administrator/Desktop/xml/stany_quelso.xml"
SYMBOL_LIST = "C:/Users/Administrator/Desktop/xml/symbole.txt"


def read_symbols(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    symbols = set()
    for line in lines:
        if line.endswith(b"\r"):
            line = line[:-1]
        if line:
            symbols.add(line.decode("utf-8", "surrogateescape"))
    return symbols


def main():
    tree = etree.parse(STOCK_FILE, etree.XMLParser(huge_tree=True))
    needed = read_symbols(SYMBOL_LIST)
    root = tree.getroot()
    product_list = root.find("product_list") if root.tag == "products" else None
    removed = 0
    if product_list is not None:
        for product in list(product_list.iterchildren(tag=etree.Element)):
            symbol = product.find("symbol")
            if symbol is None or (symbol.text or "") not in needed:
                product_list.remove(product)
                removed += 1
    print("Object to remove: %d" % removed)
    tree.write(STOCK_FILE, encoding="UTF-8", xml_declaration=True)
    print("END")


if __name__ == "__main__":
    main()
