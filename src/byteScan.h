// What one pass over a stock file's bytes finds that a rewrite must know about.

#pragma once

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "quickStops.h"

// Whitespace that the load drops from a text split by a comment or processing
// instruction (the " " of "x<!--a--> <!--b-->y"), which every other reader reads as
// part of the text. It stands beside one of the document's text nodes (texts and
// CDATA sections, counted in document order from 0).
struct DroppedWhitespace {
    std::size_t part = 0;
    // Before that node (the text's first part comes after it) or after it.
    bool beforePart = false;
    // Its characters, line ends as the load makes them; what stood between its
    // pieces (comments, processing instructions) left out.
    std::string text;
};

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
    // A character reference to a value that is no character: a surrogate
    // (0xD800-0xDFFF), 0xFFFE, 0xFFFF or a value beyond 0x10FFFF, however many digits
    // it has. The library writes the UTF-8 form of such a value, which is no UTF-8,
    // or, past 32 bits, that of the value wrapped round ("&#4294967361;" is "A").
    bool refersToNoCharacter = false;
    // A character reference to a carriage return ("&#13;", "&#xD;") stands somewhere
    // before the first NUL, where the library decodes it or not. Without one the
    // loaded document holds no carriage return: the load turns every other one into a
    // line feed or a space.
    bool refersToCarriageReturn = false;
    // A comment or processing instruction after the start of the first element. The
    // load drops it, so a text that it splits is read as two texts, and a rewrite
    // would write them as one.
    bool mayJoinTexts = false;
    // Found only when texts may be joined: the whitespace that the load drops from a
    // text whose pieces a comment or processing instruction separates, in document
    // order. A text here runs from one element tag to the next, CDATA sections
    // included, and holds such whitespace only when something in it is not
    // whitespace (a text part or a CDATA section) and a comment or instruction
    // stands in it.
    std::vector<DroppedWhitespace> droppedWhitespace;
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
// character reference to NUL ("&#0;", "&#x00;") or to no character at all, a
// character reference to a space, tab or line feed, and a reference to a general
// entity; everywhere, for a NUL character followed by anything but NULs and
// whitespace, for the comments and processing instructions that split a text, and
// for a character reference to a carriage return. It stops at the first hidden
// content, but for the last of these.
ByteScan scanStockBytes(std::string_view bytes, pugi::xml_encoding encoding);

// The same with the quick stops found by `search`, which the tests choose: one of
// quickStopSearches() for the width and byte order of `encoding`'s code units.
ByteScan scanStockBytes(std::string_view bytes, pugi::xml_encoding encoding,
                        QuickStopSearch search);

// The same result found the slow way, which the tests hold the others to: every tag
// followed, each code unit read by codeUnitAt().
ByteScan scanStockBytesUnitByUnit(std::string_view bytes, pugi::xml_encoding encoding);
