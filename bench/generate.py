#!/usr/bin/env python3
"""Writes a stock file and a symbol list for benchmarking stock-trim.

The same seed and size always give the same bytes. The stock file looks like an
export from a warehouse program: CRLF line ends, a declaration and a comment,
attributes, entity and character references, CDATA sections and Polish text in
UTF-8, about 330 bytes per product. A few symbols occur twice in stock. The list
keeps about half of the products, in an order of its own, and holds some symbols
that are not in stock, also with CRLF line ends.

Usage: generate.py --products N [--seed S] --stock FILE --list FILE [--keep-all]
                   [--polish [--capitals] [--unmarked]]
With --keep-all the list holds every stock symbol, so a run removes nothing. With
--polish the symbols have Polish letters and the stock file is in windows-1250
(the characters it lacks written as references), while the list stays in UTF-8,
as Notepad saves it: every line of the list then matches in its other form. With
--unmarked as well the file is the same but for the symbols, which are ASCII: the
Polish ones with the marks taken off their letters (ŻÓŁ becomes ZOL), so that the
two files differ only in the letters of the symbols. With --capitals the prefixes
of the Polish symbols are all three Polish capitals (ŻÓŁ-0000001), none of them
ASCII.

With --shape compact the stock file has another shape, that of a smaller shop's
export: LF line ends, 4 spaces a level, one attribute a product and none on its
children, no CDATA and few references, and symbols of shuffled lengths (3 to 20
bytes, letters, digits, "-", "/" and "."), about 240 bytes per product.
"""

import argparse
import random

PREFIXES = ["QS", "WK", "ST", "EL", "NR", "BH", "KL", "MT"]
POLISH_PREFIXES = ["ŻÓŁ", "ĄĘ", "ŚĆ", "ŹŃ", "ŁÓD", "GĘŚ", "ŻUK", "ĆMA"]
UNMARKED_PREFIXES = ["ZOL", "AE", "SC", "ZN", "LOD", "GES", "ZUK", "CMA"]
CAPITAL_PREFIXES = ["ŻÓŁ", "ĄĘŚ", "ŚĆŃ", "ŹŃĄ", "ŁÓŻ", "ĘŚĆ", "ŻĄŁ", "ĆŹÓ"]
UNMARKED_CAPITAL_PREFIXES = ["ZOL", "AES", "SCN", "ZNA", "LOZ", "ESC", "ZAL", "CZO"]
UNITS = ["szt.", "kpl.", "op.", "m", "kg"]
CURRENCIES = ["PLN", "EUR"]
WAREHOUSES = ["Kraków", "Łódź", "Gdańsk", "Poznań", "Wrocław"]
NAMES = [
    "Wiertarka udarowa",
    "Śruba M8 &amp; nakrętka",
    "Klucz płaski 13&#215;17",
    "Młotek ślusarski",
    "Piła tarczowa &lt;190 mm&gt;",
    "Przedłużacz żółty",
    "Taśma izolacyjna",
    "Wkrętarka akumulatorowa",
    "Poziomica aluminiowa",
    "Zestaw bitów &#x2013; 32 el.",
    "Rękawice robocze",
    "Café &#233;tagère",
]
NOTES = [
    "Dostępny od ręki.",
    "Dostawa 48 h, <b>bez</b> dopłat.",
    "Cena & rabat do ustalenia.",
    "Wyprzedaż — ostatnie sztuki!",
    "Gwarancja 24 mies.; serwis Łódź.",
]
CATEGORIES = ["narzędzia", "elektryka", "ogród", "chemia", "BHP"]


def symbol_of(number, prefixes=PREFIXES):
    return "%s-%07d" % (prefixes[number % len(prefixes)], number)


def product_lines(rng, index, symbol):
    price = rng.randrange(100, 500000) / 100
    quantity = rng.randrange(0, 2000)
    return (
        '\t\t<product id="%d" category="%s">\r\n'
        "\t\t\t<symbol>%s</symbol>\r\n"
        '\t\t\t<name lang="pl">%s %d</name>\r\n'
        "\t\t\t<ean>59%011d</ean>\r\n"
        '\t\t\t<price currency="%s" vat="23%%">%.2f</price>\r\n'
        '\t\t\t<stock unit="%s" store="%s">%d</stock>\r\n'
        "\t\t\t<note><![CDATA[%s]]></note>\r\n"
        "\t\t</product>\r\n"
        % (
            index,
            rng.choice(CATEGORIES),
            symbol,
            rng.choice(NAMES),
            rng.randrange(1, 1000),
            rng.randrange(10**11),
            rng.choice(CURRENCIES),
            price,
            rng.choice(UNITS),
            rng.choice(WAREHOUSES),
            quantity,
            rng.choice(NOTES),
        )
    )


def compact_product_lines(rng, index, symbol):
    """A product of the compact shape: 4 spaces a level, LF, few attributes."""
    return (
        '        <product id="%d">\n'
        "            <symbol>%s</symbol>\n"
        "            <name>%s %d</name>\n"
        "            <price>%.2f</price>\n"
        "            <quantity>%d</quantity>\n"
        "            <unit>%s</unit>\n"
        "        </product>\n"
        % (
            index,
            symbol,
            rng.choice(COMPACT_NAMES),
            rng.randrange(1, 1000),
            rng.randrange(100, 500000) / 100,
            rng.randrange(0, 2000),
            rng.choice(UNITS),
        )
    )


COMPACT_NAMES = [
    "Wiertarka udarowa",
    "Klucz płaski 13x17",
    "Młotek ślusarski",
    "Taśma izolacyjna",
    "Poziomica aluminiowa",
    "Rękawice robocze",
    "Farba &amp; grunt",
]
SYMBOL_BYTES = "ABCDEFGHJKLMNPRSTUWXYZ0123456789"


def compact_symbols(rng, count):
    """Distinct symbols of 3 to 20 bytes, their lengths in no order."""
    symbols = set()
    ordered = []
    while len(ordered) < count:
        length = rng.randint(3, 20)
        symbol = "".join(rng.choice(SYMBOL_BYTES) for _ in range(length))
        if length > 5:
            cut = rng.randrange(1, length - 1)
            symbol = symbol[:cut] + rng.choice("-/.") + symbol[cut + 1:]
        if symbol not in symbols:
            symbols.add(symbol)
            ordered.append(symbol)
    return ordered


def share_some_symbols(rng, symbols):
    """About one product in five hundred shares its symbol with an earlier one."""
    for index in range(1, len(symbols)):
        if rng.random() < 0.002:
            symbols[index] = symbols[rng.randrange(index)]


def write_products(out, rng, symbols, lines_of):
    """Writes each product's lines, made by `lines_of`, a few thousand at a time."""
    chunk = []
    for index, symbol in enumerate(symbols):
        chunk.append(lines_of(rng, index + 1, symbol))
        if len(chunk) == 4096:
            out.write("".join(chunk))
            chunk.clear()
    out.write("".join(chunk))


def write_list(args, rng, symbols, absent, line_end):
    """The list: every distinct symbol with --keep-all; else about half of them and
    the symbols of `absent`, which the stock file lacks; shuffled, in UTF-8."""
    if args.keep_all:
        listed = list(dict.fromkeys(symbols))
    else:
        listed = [s for s in dict.fromkeys(symbols) if rng.random() < 0.5] + absent
    rng.shuffle(listed)
    with open(args.list, "w", encoding="utf-8", newline="") as out:
        out.write("".join(s + line_end for s in listed))


def write_compact(args, rng):
    """The stock file and the list of the compact shape."""
    count = args.products
    symbols = compact_symbols(rng, count + count // 20 + 1)
    absent = symbols[count:]
    symbols = symbols[:count]
    share_some_symbols(rng, symbols)
    with open(args.stock, "w", encoding="utf-8", newline="") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write("<products>\n")
        out.write("    <product_list>\n")
        write_products(out, rng, symbols, compact_product_lines)
        out.write("    </product_list>\n")
        out.write("</products>\n")
    write_list(args, rng, symbols, absent, "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--products", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--stock", required=True)
    parser.add_argument("--list", required=True)
    parser.add_argument("--keep-all", action="store_true")
    parser.add_argument("--polish", action="store_true")
    parser.add_argument("--capitals", action="store_true")
    parser.add_argument("--unmarked", action="store_true")
    parser.add_argument("--shape", choices=["warehouse", "compact"], default="warehouse")
    args = parser.parse_args()
    if (args.unmarked or args.capitals) and not args.polish:
        parser.error("--unmarked and --capitals go with --polish")
    if args.shape == "compact":
        if args.polish:
            parser.error("--polish goes with the warehouse shape")
        write_compact(args, random.Random(args.seed))
        return
    prefixes = PREFIXES
    if args.capitals:
        prefixes = UNMARKED_CAPITAL_PREFIXES if args.unmarked else CAPITAL_PREFIXES
    elif args.polish:
        prefixes = UNMARKED_PREFIXES if args.unmarked else POLISH_PREFIXES
    charset = "windows-1250" if args.polish else "UTF-8"

    count = args.products
    rng = random.Random(args.seed)
    numbers = rng.sample(range(10 * count + 1000), count)
    symbols = [symbol_of(n, prefixes) for n in numbers]
    share_some_symbols(rng, symbols)

    with open(args.stock, "w", encoding=charset, errors="xmlcharrefreplace", newline="") as out:
        out.write('<?xml version="1.0" encoding="%s"?>\r\n' % charset)
        out.write("<!-- Eksport stanów magazynowych, seria %d -->\r\n" % args.seed)
        out.write('<products source="Quelso" version="2.4">\r\n')
        out.write('\t<header date="2024-03-01" author="Zażółć Gęślą">Stany &amp; ceny</header>\r\n')
        out.write("\t<product_list>\r\n")
        write_products(out, rng, symbols, product_lines)
        out.write("\t</product_list>\r\n")
        out.write("</products>\r\n")

    # Symbols sold out and gone from stock, still on the operator's list.
    first_absent = 10 * count + 1000
    absent = [symbol_of(n, prefixes)
              for n in range(first_absent, first_absent + count // 20 + 1)]
    write_list(args, rng, symbols, absent, "\r\n")


if __name__ == "__main__":
    main()
