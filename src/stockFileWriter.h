// Writing the stock document out as the file's own bytes.

#pragma once

#include <cstdint>
#include <cstdio>
#include <pugixml.hpp>
#include <string>

// The library's interface for output, writing to `out`. The library writes a
// carriage return in text as it is, and every reader of the file, this tool
// included, would take it for a line end and read a line feed. It can only have
// come from a reference such as "&#13;" (the load turns every literal one into a
// line feed, and names and attribute values never hold one as written), so it is
// written back as that reference; without `carriageReturns` the output holds none,
// and is not searched for one. With `escapedBytes` the output comes from a
// document loaded from escaped bytes (see eightBit.h): each escape is written as
// the byte it stands for, and every other character beyond ASCII, which only a
// reference in text or an attribute value can have put there, as a reference again.
// Everything else passes unchanged, runs of ASCII whole. The output is collected and
// handed to `out` in large blocks, the last of them by finish(); a failed write shows
// in ferror(out) as any other does.
class StockFileWriter : public pugi::xml_writer {
public:
    // The bytes collected before they are handed on: a whole number of the disk
    // blocks of most systems, which the C library can pass on without a copy of its own.
    static constexpr std::size_t bufferSize = 32768;

    StockFileWriter(std::FILE* out, bool escapedBytes, bool carriageReturns = true);

    void write(const void* data, std::size_t size) override;

    // Writes the bytes of a character that the output ended in the middle of, and
    // hands everything collected to `out`.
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

    // Adds `size` bytes to the output.
    void put(const unsigned char* bytes, std::size_t size);
    void putByte(unsigned char byte) {
        if (buffered_ == bufferSize) {
            flush();
        }
        buffer_[buffered_++] = byte;
    }
    // Adds the reference "&#number;".
    void putReference(std::uint32_t number);
    // Hands the bytes held in `buffer_` to `out`.
    void flush();

    std::FILE* out_;
    bool escapedBytes_;
    bool carriageReturns_;
    std::basic_string<unsigned char> pending_;  // the start of a split character
    std::size_t buffered_ = 0;                  // the bytes held in `buffer_`
    unsigned char buffer_[bufferSize];
};

// Writes `doc` to `out` tab-indented through a StockFileWriter: first `declaration`
// (or, when that is empty, the library's own), then `doctype` when that is not
// empty, each on a line of its own, both as they are; then the nodes of the
// document but `leftOut` (a child of the document, or a null node), as the
// library's save writes them. `carriageReturns` is false only for a document that
// holds no carriage return (see ByteScan::refersToCarriageReturn).
void writeStockDocument(std::FILE* out, const pugi::xml_document& doc,
                        const std::string& declaration, const std::string& doctype,
                        bool escapedBytes, pugi::xml_node leftOut = pugi::xml_node(),
                        bool carriageReturns = true);
