// The stock file loaded as both operations load it, and a product's symbol.

#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "byteScan.h"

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

// The symbol of a product node as the file's own bytes: the text of the document
// itself, or, when the load escaped the file's bytes, that text unescaped into
// `unescaped`. Every reader of a symbol goes through here.
std::string_view symbolOf(const pugi::xml_node& product, const StockLoad& load,
                          std::string& unescaped);
