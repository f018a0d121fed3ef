// The load of the stock file and the reading of a symbol.

#include "stockLoad.h"

#include <cstdint>
#include <cstring>
#include <iostream>

#include "codeUnits.h"
#include "declaration.h"
#include "doctype.h"
#include "eightBit.h"
#include "messages.h"
#include "stockBytes.h"

namespace {

// A copy of `bytes` with every byte 0x80-0xFF escaped; `size` becomes its size.
LibraryBuffer escapedCopy(std::string_view bytes, std::size_t& size) {
    size = escapedSize(bytes);
    LibraryBuffer escaped = allocateBuffer(size);
    if (escaped) {
        escapeBytes(bytes, escaped.get());
    }
    return escaped;
}

}  // namespace

StockLoad loadStockFile(pugi::xml_document& doc, LoadFor purpose) {
    StockLoad load;
    LibraryBuffer bytes(nullptr, pugi::get_memory_deallocation_function());
    std::size_t size = 0;
    load.result.status = readStockFile(bytes, size);
    const std::string_view view(bytes.get(), size);
    const pugi::xml_encoding codeUnits = load.result ? codeUnitEncoding(view) : pugi::encoding_auto;
    // The library drops a lone UTF-16 surrogate without a word, and writes a UTF-32
    // value beyond Unicode as bytes that are no UTF-8: such a file is no more
    // readable than one that is not well-formed.
    if (load.result && losesUnitsInUtf8(view, codeUnits)) {
        load.result.status = pugi::status_bad_pcdata;
    }
    if (load.result) {
        load.declaration = declarationToKeep(view);
        const pugi::xml_encoding encoding = loadingEncoding(view);
        if (purpose == LoadFor::rewriting) {
            load.scan = scanStockBytes(view, codeUnits);
            load.doctype = doctypeBytes(view, load.scan, codeUnits);
            load.losesDeclaration = losesDeclaredEncoding(view, load.declaration, load.scan);
        }
        // A kept declaration names an 8-bit character set that the library does not
        // convert from, so the bytes beyond ASCII are its own and must come back so.
        load.escapedBytes = !load.declaration.empty();
        if (load.escapedBytes) {
            bytes = escapedCopy(view, size);
        }
        if (bytes) {
            // The document takes the buffer over, as in the library's own file loading.
            load.result =
                doc.load_buffer_inplace_own(bytes.release(), size, pugi::parse_default, encoding);
        } else {
            load.result.status = pugi::status_out_of_memory;
        }
        // Only now is it known whether the library converted the file to UTF-8.
        load.doctype = asWrittenOut(load.doctype, load.result.encoding);
        load.losesDeclaration =
            load.losesDeclaration && load.result.encoding == pugi::encoding_utf8;
        // Without /products/product_list the document is no stock file (a JSON or CSV
        // export whose text holds a tag, a feed, a page): nothing in it could be
        // trimmed, and a rewrite would replace it with what the lenient library found.
        if (load.result && !productList(doc)) {
            load.result.status = pugi::status_no_document_element;
        }
    }
    if (!load.result) {
        std::cout << readFailedMessage << std::endl;
    }
    return load;
}

pugi::xml_node productList(const pugi::xml_document& doc) {
    return doc.child("products").child("product_list");
}

namespace {

// `text` unescaped into the room of `room`, which only grows: a string's own copy
// and its fill of new room would cost more than the unescaping itself.
std::string_view unescapedInto(std::string_view text, std::string& room) {
    if (room.size() < text.size()) {
        room.resize(text.size());
    }
    return std::string_view(room.data(), unescapeBytes(text, &room[0]));
}

}  // namespace

std::string_view unescapedSymbol(const char* symbol, std::string& unescaped) {
    return unescapedInto(symbol, unescaped);
}

std::string_view escapedSymbolOf(const pugi::xml_node& product, std::string& unescaped,
                                 std::string_view& asLoaded) {
    asLoaded = symbolText(product);
    return unescapedInto(asLoaded, unescaped);
}

namespace {

// The value of the `encoding` pseudo-attribute of a declaration as the XML library
// writes one (double quotes, a quote in the value written as a reference).
std::string_view declaredEncoding(std::string_view declaration) {
    constexpr std::string_view key = " encoding=\"";
    const std::size_t start = declaration.find(key);
    if (start == std::string_view::npos) {
        return std::string_view();
    }
    const std::size_t valueAt = start + key.size();
    const std::size_t end = declaration.find('"', valueAt);
    return end == std::string_view::npos ? std::string_view()
                                         : declaration.substr(valueAt, end - valueAt);
}

}  // namespace

StockEncoding stockEncodingOf(std::string_view keptDeclaration, bool convertedFromLatin1) {
    StockEncoding stock;
    if (!keptDeclaration.empty()) {
        stock.ownBytes = true;
        stock.charset = charsetNamed(declaredEncoding(keptDeclaration));
    } else if (convertedFromLatin1) {
        stock.charset = charsetNamed("ISO-8859-1");
    }
    return stock;
}

namespace {

// Whether `asLoaded`, a symbol's text in an escaped document, holds a byte from 0xC2
// up. An escape starts with 0xC0 or 0xC1 and goes on with a byte below 0xC0; a
// character from a reference beyond ASCII starts with a byte from 0xC2 up: its two
// high bits set and one of the next five. The bytes are looked at a word at a time,
// the last word ending with the last byte (it may look at some twice); a text
// shorter than a word one byte at a time.
bool holdsByteFromC2(std::string_view asLoaded) {
    constexpr std::uint64_t highBits = 0x8080808080808080U;
    constexpr std::uint64_t middleBits = 0x3E3E3E3E3E3E3E3EU;
    constexpr std::uint64_t carryToHigh = 0x7E7E7E7E7E7E7E7EU;
    // A byte's middle bits are at most 0x3E: adding 0x7E sets its high bit, with no
    // carry into the next byte, exactly when one of them is set.
    const auto fromC2 = [&](std::size_t at) {
        std::uint64_t word = 0;
        std::memcpy(&word, asLoaded.data() + at, sizeof word);
        return word & (word << 1) & ((word & middleBits) + carryToHigh);
    };
    const std::size_t size = asLoaded.size();
    if (size < 8) {
        for (const char byte : asLoaded) {
            if (static_cast<unsigned char>(byte) >= 0xC2) {
                return true;
            }
        }
        return false;
    }
    // Most symbols take two words at most.
    std::uint64_t found = fromC2(0) | fromC2(size - 8);
    for (std::size_t at = 8; at + 8 < size; at += 8) {
        found |= fromC2(at);
    }
    return (found & highBits) != 0;
}

// Notes the symbol at `place`, `asLoaded`, among those that hold UTF-8 from references.
// Kept out of noteOwnBytes, which then takes the usual symbol in fewer steps.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void noteMixed(std::string_view asLoaded, std::size_t place, StockEncoding& encoding) {
    encoding.mixedSymbols.emplace_back(place, std::string(asLoaded));
}

}  // namespace

void noteOwnBytes(std::string_view asLoaded, std::size_t place, StockEncoding& encoding) {
    encoding.ownByteSymbols.push_back(place);
    if (holdsByteFromC2(asLoaded)) {
        noteMixed(asLoaded, place, encoding);
    }
}
