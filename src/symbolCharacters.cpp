// Symbols and list lines as characters, and the selection that compares them.
//
// A product is kept when its symbol's bytes equal a line, or when its characters
// equal one reading of a line. The first is the plain rule, and it stays whole: the
// lines remain in the list as they are, so nothing that their bytes keep is lost. The
// second can only keep besides, and only a product whose symbol is the same
// characters as a reading of the line in an encoding the line may have been saved
// in. Nothing is guessed: a byte that is no character of a set gives that reading
// none, and no character is replaced by a stand-in such as "?".

#include "symbolCharacters.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "eightBit.h"
#include "idSet.h"
#include "utf8.h"

namespace {

// The combining marks begin at U+0300. No character below it decomposes, or
// composes with the one before it: a text of such characters alone (ASCII, Latin-1
// and the Latin letters of every 8-bit set of Europe) is in NFC as it stands.
constexpr std::uint32_t firstComposing = 0x300;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Whether `character` is left as it is by NFC whatever stands around it: it is a
// starter (combining class 0) that is its own normal form and that composes with no
// character before it. Those that do are marks (Mn, Mc) and the vowels and final
// consonants of Hangul. Asked of utf8proc once per character of the first 65,536 and
// kept; every character beyond them is taken as one that may change.
bool isInert(std::uint32_t character) {
    // 0 not asked yet, 1 inert, 2 not; the tool runs on one thread.
    static std::vector<std::uint8_t> known;
    if (character >= 0x10000) {
        return false;
    }
    if (known.empty()) {
        known.resize(0x10000);
    }
    std::uint8_t& inert = known[character];
    if (inert == 0) {
        const auto code = static_cast<utf8proc_int32_t>(character);
        const utf8proc_property_t* property = utf8proc_get_property(code);
        const bool hangulVowelOrFinal = (character >= 0x1161 && character <= 0x1175) ||
                                        (character >= 0x11A8 && character <= 0x11C2);
        bool starter = property->combining_class == 0 && !hangulVowelOrFinal &&
                       property->category != UTF8PROC_CATEGORY_MN &&
                       property->category != UTF8PROC_CATEGORY_MC &&
                       property->category != UTF8PROC_CATEGORY_ME;
        if (starter) {
            utf8proc_uint8_t bytes[4];
            const utf8proc_ssize_t size = utf8proc_encode_char(code, bytes);
            utf8proc_uint8_t* normalized = nullptr;
            const utf8proc_ssize_t normalizedSize =
                utf8proc_map(bytes, size, &normalized,
                             static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
            starter =
                normalizedSize == size &&
                std::equal(bytes, bytes + size, static_cast<const utf8proc_uint8_t*>(normalized));
            std::free(normalized);
        }
        inert = starter ? 1 : 2;
    }
    return inert == 1;
}

// Whether the UTF-8 `text` is in NFC as it stands: each of its characters is inert.
bool isInertText(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    while (at < end) {
        if (*at < 0x80) {
            ++at;
            continue;
        }
        std::uint32_t character = 0;
        const std::size_t length = utf8CharacterAt(at, end, character);
        if (length == 0 || (character >= firstComposing && !isInert(character))) {
            return false;
        }
        at += length;
    }
    return true;
}

// Puts `text` from `from` on into NFC where `highest`, its highest character, says
// that it may not be; false when the library finds no characters there.
bool normalizeFrom(std::string& text, std::size_t from, std::uint32_t highest) {
    if (highest < firstComposing || isInertText(std::string_view(text).substr(from))) {
        return true;
    }
    utf8proc_uint8_t* normalized = nullptr;
    const utf8proc_ssize_t size =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + from),
                     static_cast<utf8proc_ssize_t>(text.size() - from), &normalized,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    const std::unique_ptr<utf8proc_uint8_t, void (*)(void*)> owned(normalized, std::free);
    if (size < 0) {
        return false;
    }
    text.replace(from, std::string::npos, reinterpret_cast<const char*>(normalized),
                 static_cast<std::size_t>(size));
    return true;
}

// Appends the characters of `bytes` to `out` in UTF-8, each byte beyond ASCII read in
// `set`; with `escaped`, `bytes` is the text of an escaped document (eightBit.h), in
// which only an escape stands for a byte of the file, and the other bytes beyond
// ASCII are UTF-8 from references. Returns the highest character, or noCharacter
// (with `out` as it was) when a byte is no character of the set.
std::uint32_t appendRead(std::string_view bytes, const CharsetTable& set, bool escaped,
                         std::string& out) {
    // A byte gives at most three bytes of UTF-8, and a character from a reference
    // takes as many bytes here as in the text. Written here first, which spares
    // `out` the filling of the room it would make.
    static std::vector<char> room;
    if (room.size() < 3 * bytes.size()) {
        room.resize(3 * bytes.size());
    }
    char* next = room.data();
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    std::uint32_t highest = 0;
    while (at < end) {
        std::uint32_t character = *at;
        std::size_t length = 1;
        if (character < 0x80) {
            *next++ = static_cast<char>(character);
            ++at;
            continue;
        }
        if (!escaped) {
            character = set.characterOf(*at);
        } else if (isEscapeLead(*at) && end - at >= 2) {
            character = set.characterOf(static_cast<unsigned char>(escapedByte(at[0], at[1])));
            length = 2;
        } else {
            length = utf8CharacterAt(at, end, character);
            character = length == 0 ? CharsetTable::noCharacter : character;
        }
        if (character == CharsetTable::noCharacter) {
            return CharsetTable::noCharacter;
        }
        highest = character > highest ? character : highest;
        next = writeUtf8(next, character);
        at += length;
    }
    out.append(room.data(), static_cast<std::size_t>(next - room.data()));
    return highest;
}

// Appends `utf8` to `out`, in NFC, when it is valid UTF-8 alone, and returns whether it is.
bool appendNfcFrom(std::string_view utf8, std::string& out) {
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = at + utf8.size();
    std::uint32_t highest = 0;
    while (at < end) {
        if (*at < 0x80) {
            ++at;
            continue;
        }
        std::uint32_t character = 0;
        const std::size_t length = utf8CharacterAt(at, end, character);
        if (length == 0) {
            return false;
        }
        highest = character > highest ? character : highest;
        at += length;
    }
    const std::size_t from = out.size();
    out.append(utf8);
    if (!normalizeFrom(out, from, highest)) {
        out.resize(from);
        return false;
    }
    return true;
}

// Reads the characters of symbols in ascending order of place, which the notes of
// `StockEncoding` are in.
class SymbolReader {
public:
    explicit SymbolReader(const StockEncoding& stock)
        : stock_(stock),
          set_(stock.ownBytes && stock.charset ? charsetTable(*stock.charset) : nullptr) {}

    // Appends the characters of `symbol`, at `place`, in NFC to `out`; false when it
    // has none. `place` grows from one call to the next.
    bool append(std::string_view symbol, std::size_t place, std::string& out) {
        if (!holdsOwnBytes(place)) {
            // ASCII, or UTF-8: from a file the library converted, or from references.
            return appendNfcFrom(symbol, out);
        }
        if (set_ == nullptr) {
            return false;
        }
        const std::size_t from = out.size();
        std::uint32_t highest = 0;
        while (mixed_ < stock_.mixedSymbols.size() && stock_.mixedSymbols[mixed_].first < place) {
            ++mixed_;
        }
        if (mixed_ < stock_.mixedSymbols.size() && stock_.mixedSymbols[mixed_].first == place) {
            highest = appendRead(stock_.mixedSymbols[mixed_].second, *set_, true, out);
        } else {
            highest = appendRead(symbol, *set_, false, out);
        }
        if (highest == CharsetTable::noCharacter || !normalizeFrom(out, from, highest)) {
            out.resize(from);
            return false;
        }
        return true;
    }

private:
    bool holdsOwnBytes(std::size_t place) {
        const std::vector<std::size_t>& own = stock_.ownByteSymbols;
        while (own_ < own.size() && own[own_] < place) {
            ++own_;
        }
        return own_ < own.size() && own[own_] == place;
    }

    const StockEncoding& stock_;
    const CharsetTable* set_;
    std::size_t own_ = 0;    // the first of ownByteSymbols not passed yet
    std::size_t mixed_ = 0;  // the first of mixedSymbols not passed yet
};

// `reading` without leading U+FEFF, where joining two files saved with a byte-order
// mark puts one, and without trailing carriage returns (a line ended CR CR LF).
std::string_view withoutNoise(std::string_view reading) {
    while (reading.substr(0, byteOrderMark.size()) == byteOrderMark) {
        reading.remove_prefix(byteOrderMark.size());
    }
    while (!reading.empty() && reading.back() == '\r') {
        reading.remove_suffix(1);
    }
    return reading;
}

// Makes the readings of lines: the sets to read them in are found once.
class LineReader {
public:
    LineReader(const StockEncoding& stock, const std::optional<Charset>& ansi,
               const std::optional<Charset>& oem) {
        // A file converted from ISO-8859-1, by the library now or by an earlier run
        // (which left it in UTF-8), was made from a list that may be in ISO-8859-1
        // too; and ISO-8859-1 is the set that most programs take bytes to be in.
        const std::optional<Charset> latin1 = charsetNamed("ISO-8859-1");
        const std::optional<Charset> stockSet = stock.charset;
        for (const std::optional<Charset>& source : {stockSet, latin1, ansi, oem}) {
            if (source) {
                addSet(*source);
            }
        }
    }

    // Calls `visit` with each reading of `line`, each once.
    template <typename Visit>
    void read(std::string_view line, Visit visit) {
        readings_.clear();
        ends_.clear();
        if (appendNfcFrom(line, readings_)) {
            keep();
        }
        for (const CharsetTable* table : tables_) {
            const std::size_t from = readings_.size();
            const std::uint32_t highest = appendRead(line, *table, false, readings_);
            if (highest != CharsetTable::noCharacter && normalizeFrom(readings_, from, highest)) {
                keep();
            }
        }
        for (const Charset& set : wholeTexts_) {
            const std::size_t from = readings_.size();
            if (convertToUtf8(set, line, readings_) &&
                normalizeFrom(readings_, from, firstComposing)) {
                keep();
            } else {
                readings_.resize(from);
            }
        }
        std::size_t start = 0;
        for (const std::size_t end : ends_) {
            visit(std::string_view(readings_).substr(start, end - start));
            start = end;
        }
    }

private:
    void addSet(const Charset& set) {
        if (!isSingleByte(set)) {
            for (const Charset& known : wholeTexts_) {
                if (known.codePage == set.codePage) {
                    return;
                }
            }
            wholeTexts_.push_back(set);
            return;
        }
        const CharsetTable* table = charsetTable(set);
        for (const CharsetTable* known : tables_) {
            if (known == table) {
                return;
            }
        }
        if (table != nullptr) {
            tables_.push_back(table);
        }
    }

    // Keeps the reading last appended to `readings_` without its noise, unless that
    // leaves nothing or a reading kept before.
    void keep() {
        const std::size_t from = ends_.empty() ? 0 : ends_.back();
        const std::string_view clean = withoutNoise(std::string_view(readings_).substr(from));
        std::size_t start = 0;
        bool seen = clean.empty();
        for (const std::size_t end : ends_) {
            seen = seen || std::string_view(readings_).substr(start, end - start) == clean;
            start = end;
        }
        if (seen) {
            readings_.resize(from);
            return;
        }
        // The clean reading is a part of the one appended: move it to its start.
        const std::size_t noise = static_cast<std::size_t>(clean.data() - readings_.data()) - from;
        const std::size_t size = clean.size();
        readings_.erase(from, noise);
        readings_.resize(from + size);
        ends_.push_back(readings_.size());
    }

    std::vector<const CharsetTable*> tables_;  // the 8-bit sets, read by table
    std::vector<Charset> wholeTexts_;          // the sets with lead bytes, read whole
    std::string readings_;                     // the line's readings, one after the other
    std::vector<std::size_t> ends_;            // where each of them ends in `readings_`
};

// The lengths and first two bytes that a set of texts has, some texts sharing one:
// a text that has none of them is none of the set.
class Shapes {
public:
    Shapes() : seen_(1U << 16) {}
    void add(std::string_view text) {
        seen_[shapeOf(text)] = 1;
    }
    bool mayBe(std::string_view text) const {
        return seen_[shapeOf(text)] != 0;
    }

private:
    static std::size_t shapeOf(std::string_view text) {
        const std::size_t first = text.size() > 0 ? static_cast<unsigned char>(text[0]) : 0;
        const std::size_t second = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
        return ((text.size() & 0xFF) << 8 | ((first * 31 + second) & 0xFF)) & 0xFFFF;
    }
    std::vector<unsigned char> seen_;
};

// Whether `line` has readings other than itself: it is beyond ASCII, or ends in a
// carriage return.
bool hasOtherReadings(std::string_view line) {
    return !line.empty() && (line.back() == '\r' || !isAscii(line));
}

}  // namespace

bool appendNfc(std::string_view utf8, std::string& out) {
    return appendNfcFrom(utf8, out);
}

std::optional<std::string> symbolCharacters(std::string_view symbol, std::size_t place,
                                            const StockEncoding& stock) {
    SymbolReader reader(stock);
    std::string characters;
    if (!reader.append(symbol, place, characters)) {
        return std::nullopt;
    }
    return characters;
}

std::vector<std::string> lineReadings(std::string_view line, const StockEncoding& stock,
                                      const std::optional<Charset>& ansi,
                                      const std::optional<Charset>& oem) {
    std::vector<std::string> readings;
    if (hasOtherReadings(line)) {
        LineReader(stock, ansi, oem).read(line, [&readings](std::string_view reading) {
            readings.emplace_back(reading);
        });
    }
    return readings;
}

void keepListedCharacters(const IDList& lines, const IDList& allIDs, const StockEncoding& stock,
                          std::vector<bool>& unneeded) {
    // Most lists are plain ASCII, with no carriage return left in a line: their
    // lines have no reading but themselves, which the selection by bytes has seen.
    if (lines.isAscii() && !lines.holds('\r')) {
        return;
    }
    // The characters of each symbol that the lines' bytes did not keep. An ASCII
    // symbol is its own characters.
    SymbolReader symbolReader(stock);
    IDList characters;
    std::vector<std::size_t> places;
    Shapes shapes;
    std::string form;
    for (std::size_t place = 0; place < allIDs.size(); ++place) {
        if (unneeded[place]) {
            form.clear();
            if (symbolReader.append(allIDs[place], place, form)) {
                characters.push_back(form);
                places.push_back(place);
                shapes.add(form);
            }
        }
    }
    if (places.empty()) {
        return;
    }
    // The readings of the lines, of them only those that could be the characters of
    // one of those symbols: most readings of a line name nothing in stock, and the
    // set is spared them.
    LineReader lineReader(stock, ansiCharset(), oemCharset());
    IDList readings;
    for (const std::string_view line : lines) {
        if (hasOtherReadings(line)) {
            lineReader.read(line, [&readings, &shapes](std::string_view reading) {
                if (shapes.mayBe(reading)) {
                    readings.push_back(reading);
                }
            });
        }
    }
    if (readings.empty()) {
        return;
    }
    const IDSetPtr named = makeIDSet(readings);
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (containsID(*named, characters[i])) {
            unneeded[places[i]] = false;
        }
    }
}
