// Looking an 8-bit character set up by name or code page (in charsetNames' table),
// and the table of each set's characters.

#include "charset.h"

#include <cstddef>
#include <map>
#include <memory>

#include "charsetNames.h"

std::optional<Charset> charsetNamed(std::string_view name) {
    return charsetOfName(name);
}

std::optional<Charset> charsetOfCodePage(unsigned int codePage) {
    return charsetOfKnownCodePage(codePage);
}

// Keeps the byte-to-character array as given and builds the reverse index that byteOf reads. If
// byte 0x80 stands for U+20AC, `pageOf_[0x20]` leads to a page whose cell 0xAC holds 128.
CharsetTable::CharsetTable(const std::array<std::uint32_t, 256>& characters)
    : characters_(characters) {
    // The counter is signed so that the loop can end below 0.
    for (int byte = 255; byte >= 0; --byte) {
        const std::uint32_t character = characters_[static_cast<std::size_t>(byte)];
        // Skips `noCharacter` as well as characters past U+FFFF, whose high part would index
        // beyond the 256 entries of `pageOf_`. byteOf answers -1 from the same limit.
        if (character >= 0x10000) {
            continue;
        }
        std::uint16_t& page = pageOf_[character >> 8];
        // Page numbers are stored one too high, so that 0 can mean that no page exists yet.
        if (page == 0) {
            pages_.emplace_back();
            // Cells must start at -1, because a cell left at 0 would claim that byte 0 has the
            // character.
            pages_.back().fill(-1);
            page = static_cast<std::uint16_t>(pages_.size());
        }
        // From the top down, so that of two bytes of one character the lower wins.
        pages_[page - 1][character & 0xFF] = static_cast<std::int16_t>(byte);
    }
}

// The map owns the tables, so the pointer stays valid as other sets are added, and callers must
// not delete it.
const CharsetTable* charsetTable(const Charset& charset) {
    // One table per set for the run; the tool runs on one thread.
    static std::map<unsigned int, std::unique_ptr<CharsetTable>> made;
    // Only the code page is the key; `iconvName` matters just on the call that makes the table.
    auto found = made.find(charset.codePage);
    if (found == made.end()) {
        const std::optional<std::array<std::uint32_t, 256>> characters =
            convertedCharacters(charset);
        std::unique_ptr<CharsetTable> table =
            characters ? std::make_unique<CharsetTable>(*characters) : nullptr;
        // A null table is stored too, so a set that the converter does not know is not tried
        // again.
        found = made.emplace(charset.codePage, std::move(table)).first;
    }
    return found->second.get();
}
