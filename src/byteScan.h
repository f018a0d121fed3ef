// What one pass over a stock file's bytes finds that a rewrite must know about.

#pragma once

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "quickStops.h"

// What one pass over the bytes of a stock file finds that a rewrite must know about.
// Positions count code units from the start of the file; `none` stands for no such
// place.
struct ByteScan {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // The XML library ends a text where it meets a NUL character, so whatever
    // follows one in the same text (or, for a NUL byte, in the whole file) would be
    // lost by a rewrite.
    bool hidesContentAfterNul = false;
    // A character reference to a space, tab or line feed: the next load would drop
    // a text made of such characters only, unless it is written in another form.
    bool refersToWhitespace = false;
    // A reference to a general entity other than "lt", "gt", "amp", "apos" and
    // "quot" ("&eacute;"), which the library leaves as written.
    bool refersToEntity = false;
    // The first document type declaration: where its "<" stands and where the code
    // unit after its ">" does; `doctypeBegin` is `none` when there is none.
    std::size_t doctypeBegin = none;
    std::size_t doctypeEnd = none;
    // Where the first "<" of the file stands.
    std::size_t firstMarkup = none;
    // Where the first XML declaration ("<?xml ...?>") stands that is not at the
    // first "<" of the file: the library takes it for a processing instruction.
    std::size_t laterDeclaration = none;
};

// Scans `bytes`, the content of an XML file in `encoding`, the way the library
// parses it. Outside comments, CDATA sections, processing instructions and the
// document type declaration, where the library decodes no reference, it looks for a
// character reference that the library decodes to NUL ("&#0;", "&#x00;", or one
// whose value wraps round to 0 in 32 bits), a character reference to a space, tab or
// line feed, and a reference to a general entity; everywhere, for a NUL character
// followed by anything but NULs and whitespace. It stops at the first hidden content.
ByteScan scanStockBytes(std::string_view bytes, pugi::xml_encoding encoding);

// The same with the quick stops found by `search`, which the tests choose.
ByteScan scanStockBytes(std::string_view bytes, pugi::xml_encoding encoding,
                        QuickStopSearch search);
