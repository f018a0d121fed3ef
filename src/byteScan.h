#pragma once

#include <pugixml.hpp>
#include <string_view>

// What one pass over the bytes of a stock file finds that a rewrite must know about.
struct ByteScan {
    // The XML library ends a text where it meets a NUL character, so whatever
    // follows one in the same text (or, for a NUL byte, in the whole file) would be
    // lost by a rewrite.
    bool hidesContentAfterNull = false;
    // A character reference to a space, tab or line feed: the next load would drop
    // a text made of such characters only, unless it is written in another form.
    bool refersToWhitespace = false;
};

// Scans `bytes`, the content of an XML file in `encoding`, for a character
// reference that the library decodes to NUL ("&#0;", "&#x00;", or one whose value
// wraps round to 0 in 32 bits), a NUL character followed by anything but NULs and
// whitespace, and a character reference to a space, tab or line feed. It stops at
// the first hidden content.
ByteScan scanStockBytes(std::string_view bytes, pugi::xml_encoding encoding);
