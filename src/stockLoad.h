// The stock file loaded as both operations load it, and a product's symbol.

#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "byteScan.h"
#include "charset.h"

// The stock file as one read of it found it, and how it was loaded.
struct StockLoad {
    pugi::xml_parse_result result;
    // The file's bytes 0x80-0xFF were escaped for the library (see eightBit.h).
    bool escapedBytes = false;
    // The declaration a rewrite must keep, or empty.
    std::string declaration;
    // The document type declaration a rewrite writes back, as it will be written
    // (only when the bytes were scanned), or empty.
    std::string doctype;
    ByteScan scan;
    // The file holds a declaration that a rewrite would lose (scanned files only).
    bool losesDeclaration = false;
};

// What a load is for: reading the symbols takes the document as it is; a rewrite
// must also know what in the file's bytes it could lose.
enum class LoadFor { readingSymbols, rewriting };

// How the stock file's symbols were read, which says what characters each of them
// is made of.
struct StockEncoding {
    // Its bytes beyond ASCII were taken as its own (a declaration of an 8-bit set
    // kept): a symbol holds the file's own bytes for the characters written as they
    // are, and UTF-8 for those that references gave. Otherwise every symbol is UTF-8.
    bool ownBytes = false;
    // With `ownBytes`, the declared set, when the charset table holds it; otherwise
    // Latin-1 when the file was declared ISO-8859-1 or latin1 and converted from it.
    std::optional<Charset> charset;
    // With `ownBytes`, the places among the symbols read of those that hold bytes of
    // the file's own, in ascending order; the others are ASCII or UTF-8.
    std::vector<std::size_t> ownByteSymbols;
    // Of those, the ones that hold UTF-8 from references as well, whose bytes alone
    // cannot tell the two apart: their place, and their text as the document held it
    // (escaped, see eightBit.h), in ascending order of place.
    std::vector<std::pair<std::size_t, std::string>> mixedSymbols;
};

// The encoding of a stock file read with `keptDeclaration` (empty when none is
// kept) and, when `convertedFromLatin1`, converted from Latin-1 to UTF-8.
StockEncoding stockEncodingOf(std::string_view keptDeclaration, bool convertedFromLatin1);

// Notes in `encoding` that the symbol at `place`, held in an escaped document as
// `asLoaded`, holds the file's own bytes, and whether it also holds UTF-8 from
// references.
void noteOwnBytes(std::string_view asLoaded, std::size_t place, StockEncoding& encoding);

// Notes in `encoding` what the symbol at `place`, `symbol`, held in an escaped
// document as `asLoaded`, is made of.
inline void noteSymbolBytes(std::string_view asLoaded, std::string_view symbol, std::size_t place,
                            StockEncoding& encoding) {
    // Each of the file's own bytes takes two in the document, and nothing else
    // changes size: a symbol without them is ASCII or UTF-8 as it stands.
    if (asLoaded.size() != symbol.size()) {
        noteOwnBytes(asLoaded, place, encoding);
    }
}

// Loads the stock file into `doc` from one read of it, reporting a failure on
// standard output. Both operations load through here, so that they read the same
// symbols. A document without /products/product_list is no stock file (a JSON or
// CSV export whose text holds a tag, a feed, a page, an export of another layout):
// nothing in it could be trimmed, and a rewrite would replace it with the markup
// that the lenient library found in it, so its load fails like that of a file that
// is not well-formed.
StockLoad loadStockFile(pugi::xml_document& doc, LoadFor purpose);

// The node that holds the products, /products/product_list; a null node when the
// document has none.
pugi::xml_node productList(const pugi::xml_document& doc);

// The text of the product's first child named "symbol", as the library's
// child_value("symbol") gives it. Most files put the symbol first: that child is
// then taken in fewer calls into the library than its search makes. Inline, like
// symbolOf, because both walks call it for every product.
inline const char* symbolText(const pugi::xml_node& product) {
    const pugi::xml_node first = product.first_child();
    if (std::strcmp(first.name(), "symbol") == 0) {
        return first.child_value();
    }
    return product.child_value("symbol");
}

// `symbol`, the text of a product's symbol in a document whose load escaped the
// file's bytes, unescaped into the room of `unescaped`, as symbolOf says.
std::string_view unescapedSymbol(const char* symbol, std::string& unescaped);

// The symbol of a product node as the file's own bytes: the text of the document
// itself, or, when the load escaped the file's bytes, that text unescaped into the
// room of `unescaped` (which the next call uses again, and which may hold more bytes
// after it). Every reader of a symbol goes through here or through escapedSymbolOf.
inline std::string_view symbolOf(const pugi::xml_node& product, const StockLoad& load,
                                 std::string& unescaped) {
    const char* const symbol = symbolText(product);
    return load.escapedBytes ? unescapedSymbol(symbol, unescaped) : std::string_view(symbol);
}

// symbolOf for a load that escaped the file's bytes, with the escaped text, as the
// document holds it, in `asLoaded`.
std::string_view escapedSymbolOf(const pugi::xml_node& product, std::string& unescaped,
                                 std::string_view& asLoaded);
