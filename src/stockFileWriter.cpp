// The output writer and the tab-indented write of the document.

#include "stockFileWriter.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "eightBit.h"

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
        std::fwrite(next, 1, static_cast<std::size_t>(stop - next), out_);
        if (stop == end) {
            return;
        }
        next = writeSpecial(stop, end);
    }
}

void StockFileWriter::finish() {
    std::fwrite(pending_.data(), 1, pending_.size(), out_);
    pending_.clear();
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
    while (from < end && *from != '\r' && *from < 0x80) {
        ++from;
    }
    return from;
}

const unsigned char* StockFileWriter::writeSpecial(const unsigned char* at,
                                                   const unsigned char* end) {
    if (*at == '\r') {
        std::fputs("&#13;", out_);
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
        std::fputc(character[0], out_);
        return 1;
    }
    if (isEscapeLead(character[0])) {
        std::fputc(escapedByte(character[0], character[1]), out_);
    } else {
        std::fprintf(out_, "&#%lu;",
                     static_cast<unsigned long>(referencedNumber(character, length)));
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
