// The output writer and the tab-indented write of the document.

#include "stockFileWriter.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "eightBit.h"
#include "vectorSupport.h"

namespace {

constexpr std::string_view libraryDeclaration = "<?xml version=\"1.0\"?>";

// The number of bytes of the character that starts with `lead`, as the library's
// UTF-8 encoder writes it; 1 for a byte that cannot start one.
std::size_t characterLength(unsigned char lead) {
    if (lead < 0xC0) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    return lead < 0xF0 ? 3 : 4;
}

// Whether the bytes at `at` are a whole escape of one of the file's own bytes.
bool isEscape(const unsigned char* at, const unsigned char* end) {
    return end - at >= 2 && isEscapeLead(at[0]) && (at[1] & 0xC0) == 0x80;
}

bool continues(const unsigned char* character, std::size_t length) {
    for (std::size_t i = 1; i < length; ++i) {
        if ((character[i] & 0xC0) != 0x80) {
            return false;
        }
    }
    return true;
}

// The number whose reference the library decodes to these bytes again. Its encoder
// keeps only the low four bits of a value's bits 18 and up in the first of four
// bytes, so a reference beyond U+10FFFF (not well-formed, but decoded) is given a
// number with the same low 22 bits that still takes four bytes.
std::uint32_t referencedNumber(const unsigned char* character, std::size_t length) {
    std::uint32_t number = character[0] & (length == 2 ? 0x1Fu : 0x0Fu);
    for (std::size_t i = 1; i < length; ++i) {
        number = (number << 6) | (character[i] & 0x3Fu);
    }
    if (length == 4 && number < 0x10000) {
        number |= 0x400000;
    }
    return number;
}

}  // namespace

StockFileWriter::StockFileWriter(std::FILE* out, bool escapedBytes, bool carriageReturns)
    : out_(out), escapedBytes_(escapedBytes), carriageReturns_(carriageReturns) {}

void StockFileWriter::write(const void* data, std::size_t size) {
    const auto* next = static_cast<const unsigned char*>(data);
    const unsigned char* const end = next + size;
    next = completePending(next, end);
    while (next < end) {
        const unsigned char* stop = nextSpecial(next, end);
        put(next, static_cast<std::size_t>(stop - next));
        if (stop == end) {
            return;
        }
        // The file's own bytes, the most common stop, often stand one after another
        // (without escaped bytes every stop is a carriage return).
        next = stop;
        while (isEscape(next, end)) {
            putByte(static_cast<unsigned char>(escapedByte(next[0], next[1])));
            next += 2;
        }
        if (next == stop) {
            next = writeSpecial(stop, end);
        }
    }
}

void StockFileWriter::finish() {
    put(pending_.data(), pending_.size());
    pending_.clear();
    flush();
}

void StockFileWriter::put(const unsigned char* bytes, std::size_t size) {
    if (size == 0) {
        return;  // between two characters written one by one, often
    }
    if (size > bufferSize - buffered_) {
        flush();
        if (size >= bufferSize) {
            std::fwrite(bytes, 1, size, out_);
            return;
        }
    }
    std::memcpy(buffer_ + buffered_, bytes, size);
    buffered_ += size;
}

void StockFileWriter::putReference(std::uint32_t number) {
    // "&#", at most ten digits, ";".
    unsigned char reference[13];
    unsigned char* start = reference + sizeof reference;
    *--start = ';';
    do {
        *--start = static_cast<unsigned char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    *--start = '#';
    *--start = '&';
    put(start, static_cast<std::size_t>(reference + sizeof reference - start));
}

void StockFileWriter::flush() {
    std::fwrite(buffer_, 1, buffered_, out_);
    buffered_ = 0;
}

const unsigned char* StockFileWriter::nextSpecial(const unsigned char* from,
                                                  const unsigned char* end) const {
    if (!escapedBytes_) {
        if (!carriageReturns_) {
            return end;
        }
        const void* found = std::memchr(from, '\r', static_cast<std::size_t>(end - from));
        return found == nullptr ? end : static_cast<const unsigned char*>(found);
    }
#if defined(STOCK_TRIM_SSE2)
    // Where the processor can, 16 bytes at a step: a carriage return's comparison sets
    // the high bit that a byte from 0x80 up already has.
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (; end - from >= 16; from += 16) {
        const __m128i step = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int stops =
            _mm_movemask_epi8(_mm_or_si128(step, _mm_cmpeq_epi8(step, carriageReturn)));
        if (stops != 0) {
            return from + lowestSetBit(static_cast<std::uint64_t>(stops));
        }
    }
#endif
    while (from < end && *from != '\r' && *from < 0x80) {
        ++from;
    }
    return from;
}

const unsigned char* StockFileWriter::writeSpecial(const unsigned char* at,
                                                   const unsigned char* end) {
    if (*at == '\r') {
        putReference('\r');
        return at + 1;
    }
    const std::size_t length = characterLength(*at);
    if (static_cast<std::size_t>(end - at) < length) {
        pending_.assign(at, end);
        return end;
    }
    return at + writeCharacter(at, length);
}

std::size_t StockFileWriter::writeCharacter(const unsigned char* character, std::size_t length) {
    if (length == 1 || !continues(character, length)) {
        putByte(character[0]);
        return 1;
    }
    if (isEscapeLead(character[0])) {
        putByte(static_cast<unsigned char>(escapedByte(character[0], character[1])));
    } else {
        putReference(referencedNumber(character, length));
    }
    return length;
}

const unsigned char* StockFileWriter::completePending(const unsigned char* next,
                                                      const unsigned char* end) {
    // Bytes that turn out not to make a character go round again, and may end in
    // the start of another one, which must be completed before anything after it.
    while (!pending_.empty()) {
        const std::size_t length = characterLength(pending_[0]);
        while (pending_.size() < length && next < end) {
            pending_ += *next++;
        }
        if (pending_.size() < length) {
            return next;
        }
        const std::basic_string<unsigned char> character = pending_;
        pending_.clear();
        const std::size_t used = writeCharacter(character.data(), length);
        if (used < length) {
            write(character.data() + used, length - used);
        }
    }
    return next;
}

void writeStockDocument(std::FILE* out, const pugi::xml_document& doc,
                        const std::string& declaration, const std::string& doctype,
                        bool escapedBytes, pugi::xml_node leftOut, bool carriageReturns) {
    // The library's save writes its declaration line, as the load keeps no
    // declaration node, and then each child of the document as printing it does:
    // each one starts a line and ends with a line end, as no text stands at the top
    // level. Printing them one by one leaves `leftOut` out.
    const std::string_view line =
        declaration.empty() ? libraryDeclaration : std::string_view(declaration);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    if (!doctype.empty()) {
        std::fwrite(doctype.data(), 1, doctype.size(), out);
        std::fputc('\n', out);
    }
    StockFileWriter writer(out, escapedBytes, carriageReturns);
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child != leftOut) {
            child.print(writer, "\t", pugi::format_default, pugi::encoding_auto);
        }
    }
    writer.finish();
}
