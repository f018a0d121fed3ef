// The table of 8-bit character sets by name, looking one up by name or code page,
// and the table of each set's characters.

#include "charset.h"

#include <cstddef>
#include <iterator>
#include <map>
#include <memory>

namespace {

// Pairs one accepted spelling with its set. Aliases repeat the whole Charset, so rows that share a
// code page must also agree on `iconvName`: charsetOfCodePage returns the first such row, and
// charsetTable keeps one table per code page.
struct CharsetName {
    std::string_view name;
    Charset charset;
};

// The names a declaration may give each character set: the registered name and
// its usual aliases, each in lower case (charsetNamed lowers only the name it is
// given). Code pages that Windows lacks (ISO-8859-10, -11, -14, -16)
// are given all the same; there the set has no table, and no line is read in it.
constexpr CharsetName charsetNames[] = {
    {"windows-1250", {1250, "CP1250"}},
    {"cp1250", {1250, "CP1250"}},
    {"x-cp1250", {1250, "CP1250"}},
    {"windows-1251", {1251, "CP1251"}},
    {"cp1251", {1251, "CP1251"}},
    {"x-cp1251", {1251, "CP1251"}},
    {"windows-1252", {1252, "CP1252"}},
    {"cp1252", {1252, "CP1252"}},
    {"x-cp1252", {1252, "CP1252"}},
    {"windows-1253", {1253, "CP1253"}},
    {"cp1253", {1253, "CP1253"}},
    {"windows-1254", {1254, "CP1254"}},
    {"cp1254", {1254, "CP1254"}},
    {"windows-1255", {1255, "CP1255"}},
    {"cp1255", {1255, "CP1255"}},
    {"windows-1256", {1256, "CP1256"}},
    {"cp1256", {1256, "CP1256"}},
    {"windows-1257", {1257, "CP1257"}},
    {"cp1257", {1257, "CP1257"}},
    {"windows-1258", {1258, "CP1258"}},
    {"cp1258", {1258, "CP1258"}},
    {"windows-874", {874, "CP874"}},
    {"cp874", {874, "CP874"}},
    {"iso-8859-1", {28591, "ISO-8859-1"}},
    {"iso8859-1", {28591, "ISO-8859-1"}},
    {"iso_8859-1", {28591, "ISO-8859-1"}},
    {"latin1", {28591, "ISO-8859-1"}},
    {"l1", {28591, "ISO-8859-1"}},
    {"iso-8859-2", {28592, "ISO-8859-2"}},
    {"iso8859-2", {28592, "ISO-8859-2"}},
    {"iso_8859-2", {28592, "ISO-8859-2"}},
    {"latin2", {28592, "ISO-8859-2"}},
    {"l2", {28592, "ISO-8859-2"}},
    {"iso-8859-3", {28593, "ISO-8859-3"}},
    {"iso8859-3", {28593, "ISO-8859-3"}},
    {"iso_8859-3", {28593, "ISO-8859-3"}},
    {"latin3", {28593, "ISO-8859-3"}},
    {"iso-8859-4", {28594, "ISO-8859-4"}},
    {"iso8859-4", {28594, "ISO-8859-4"}},
    {"iso_8859-4", {28594, "ISO-8859-4"}},
    {"latin4", {28594, "ISO-8859-4"}},
    {"iso-8859-5", {28595, "ISO-8859-5"}},
    {"iso8859-5", {28595, "ISO-8859-5"}},
    {"iso_8859-5", {28595, "ISO-8859-5"}},
    {"cyrillic", {28595, "ISO-8859-5"}},
    {"iso-8859-6", {28596, "ISO-8859-6"}},
    {"iso8859-6", {28596, "ISO-8859-6"}},
    {"iso_8859-6", {28596, "ISO-8859-6"}},
    {"arabic", {28596, "ISO-8859-6"}},
    {"iso-8859-7", {28597, "ISO-8859-7"}},
    {"iso8859-7", {28597, "ISO-8859-7"}},
    {"iso_8859-7", {28597, "ISO-8859-7"}},
    {"greek", {28597, "ISO-8859-7"}},
    {"iso-8859-8", {28598, "ISO-8859-8"}},
    {"iso8859-8", {28598, "ISO-8859-8"}},
    {"iso_8859-8", {28598, "ISO-8859-8"}},
    {"hebrew", {28598, "ISO-8859-8"}},
    {"iso-8859-9", {28599, "ISO-8859-9"}},
    {"iso8859-9", {28599, "ISO-8859-9"}},
    {"iso_8859-9", {28599, "ISO-8859-9"}},
    {"latin5", {28599, "ISO-8859-9"}},
    {"iso-8859-10", {28600, "ISO-8859-10"}},
    {"iso8859-10", {28600, "ISO-8859-10"}},
    {"latin6", {28600, "ISO-8859-10"}},
    {"iso-8859-11", {28601, "ISO-8859-11"}},
    {"iso8859-11", {28601, "ISO-8859-11"}},
    {"iso-8859-13", {28603, "ISO-8859-13"}},
    {"iso8859-13", {28603, "ISO-8859-13"}},
    {"latin7", {28603, "ISO-8859-13"}},
    {"iso-8859-14", {28604, "ISO-8859-14"}},
    {"iso8859-14", {28604, "ISO-8859-14"}},
    {"latin8", {28604, "ISO-8859-14"}},
    {"iso-8859-15", {28605, "ISO-8859-15"}},
    {"iso8859-15", {28605, "ISO-8859-15"}},
    {"latin9", {28605, "ISO-8859-15"}},
    {"latin-9", {28605, "ISO-8859-15"}},
    {"iso-8859-16", {28606, "ISO-8859-16"}},
    {"iso8859-16", {28606, "ISO-8859-16"}},
    {"latin10", {28606, "ISO-8859-16"}},
    {"koi8-r", {20866, "KOI8-R"}},
    {"koi8-u", {21866, "KOI8-U"}},
    {"ibm852", {852, "CP852"}},
    {"cp852", {852, "CP852"}},
    {"852", {852, "CP852"}},
    {"ibm866", {866, "CP866"}},
    {"cp866", {866, "CP866"}},
    {"866", {866, "CP866"}},
    {"ibm850", {850, "CP850"}},
    {"cp850", {850, "CP850"}},
    {"850", {850, "CP850"}},
    {"ibm437", {437, "CP437"}},
    {"cp437", {437, "CP437"}},
    {"437", {437, "CP437"}},
    {"us-ascii", {20127, "ASCII"}},
    {"ascii", {20127, "ASCII"}},
};

// Runs at compile time for the assertion below, so an entry with an upper-case ASCII letter stops
// the build. Such an entry could not be matched, since equalIgnoringCase lowers only the name it
// is asked about.
constexpr bool namesAreLowerCase() {
    for (const CharsetName& entry : charsetNames) {
        for (const char c : entry.name) {
            if (c >= 'A' && c <= 'Z') {
                return false;
            }
        }
    }
    return true;
}
static_assert(namesAreLowerCase(), "a name in the charset table is not in lower case");

// Changes only A to Z, whatever the locale; digits, punctuation and bytes beyond ASCII come back
// as they are.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The arguments are not interchangeable: `a` may be in any case, `b` must be lower case already.
// "Latin1" against "latin1" is equal, the other way round is not.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // The size check above is what keeps `b[i]` in range here.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Compares whole names from the top of the table, without trimming: "Latin1" gives code page
// 28591, "latin1 " with a trailing space gives nothing, and so does an empty name.
std::optional<Charset> charsetNamed(std::string_view name) {
    for (const CharsetName& entry : charsetNames) {
        if (equalIgnoringCase(name, entry.name)) {
            return entry.charset;
        }
    }
    return std::nullopt;
}

// The first row with the code page answers for all its aliases: 28591 is found at "iso-8859-1",
// and "latin1" holds the same set.
std::optional<Charset> charsetOfCodePage(unsigned int codePage) {
    for (const CharsetName& entry : charsetNames) {
        if (entry.charset.codePage == codePage) {
            return entry.charset;
        }
    }
    return std::nullopt;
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
