#pragma once

#include <cstdint>
#include <cstdio>
#include <pugixml.hpp>
#include <string>
#include <string_view>

// The XML declaration that a rewrite of the file made of `bytes` must keep, as the
// library writes a declaration node; empty when there is none to keep. One must be
// kept when the library takes the bytes as they are and the declaration names an
// encoding other than UTF-8: the loaded document never holds the declaration, and
// without it the bytes would no longer say which character set they are in.
std::string declarationToKeep(std::string_view bytes);

// Turns every text under `root` that is made of spaces, tabs and line feeds only
// into a CDATA section with the same characters. The load drops such text as
// layout, but a character reference can put it in a document ("<t>&#32;</t>"); as
// a CDATA section it reads back the same on the next load.
void keepWhitespaceText(pugi::xml_node root);

// The library's interface for output, writing to `out`. The library writes a
// carriage return in text as it is, and every reader of the file, this tool
// included, would take it for a line end and read a line feed. It can only have
// come from a reference such as "&#13;" (the load turns every literal one into a
// line feed, and names and attribute values never hold one as written), so it is
// written back as that reference. With `escapedBytes` the output comes from a
// document loaded from escaped bytes (see eightBit.h): each escape is written as
// the byte it stands for, and every other character beyond ASCII, which only a
// reference in text or an attribute value can have put there, as a reference again.
// Everything else passes unchanged, runs of ASCII whole.
class StockFileWriter : public pugi::xml_writer {
public:
    StockFileWriter(std::FILE* out, bool escapedBytes);

    void write(const void* data, std::size_t size) override;

    // Writes the bytes of a character that the output ended in the middle of.
    void finish();

private:
    const unsigned char* nextSpecial(const unsigned char* from, const unsigned char* end) const;
    // Writes the carriage return or character at `at`; returns where the next begins.
    const unsigned char* writeSpecial(const unsigned char* at, const unsigned char* end);
    // Writes one character of `length` bytes; returns the number of bytes used, 1
    // when they do not make a character.
    std::size_t writeCharacter(const unsigned char* character, std::size_t length);
    // A character split between two writes is completed from the second.
    const unsigned char* completePending(const unsigned char* next, const unsigned char* end);

    std::FILE* out_;
    bool escapedBytes_;
    std::basic_string<unsigned char> pending_;  // the start of a split character
};

// Writes `doc` to `out` tab-indented, after `declaration` and a line end when that
// is not empty (then the library writes no declaration of its own), through a
// StockFileWriter.
void writeStockDocument(std::FILE* out, const pugi::xml_document& doc,
                        const std::string& declaration, bool escapedBytes);

// The number of tabs that writeStockDocument puts before the tags of `doc`, one per
// nesting level on each line: a lower bound of the size of its output. It grows
// with the square of the nesting depth, so that a product nested deeply enough
// makes a file that no disk holds.
std::uintmax_t indentationSize(const pugi::xml_document& doc);
