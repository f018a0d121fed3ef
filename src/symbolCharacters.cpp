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
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "eightBit.h"
#include "symbolSet.h"
#include "textBasics.h"
#include "utf8.h"

namespace {

// The combining marks begin at U+0300. No character below it decomposes, or
// composes with the one before it: a text of such characters alone (ASCII, Latin-1
// and the Latin letters of every 8-bit set of Europe) is in NFC as it stands.
constexpr std::uint32_t firstComposing = 0x300;

// Whether the eight bytes at `at` are all ASCII, which symbols' digits mostly are.
bool eightAscii(const unsigned char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return (word & 0x8080808080808080U) == 0;
}

// Copies the eight bytes at `at` to `next` and steps both past them, when there are
// eight before `end` and all are ASCII; false, with both as they were, otherwise.
bool copyEightAscii(const unsigned char*& at, const unsigned char* end, char*& next) {
    if (end - at < 8 || !eightAscii(at)) {
        return false;
    }
    std::memcpy(next, at, 8);
    next += 8;
    at += 8;
    return true;
}

bool isAscii(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    for (; end - at >= 8; at += 8) {
        if (!eightAscii(at)) {
            return false;
        }
    }
    for (; at < end; ++at) {
        if (*at >= 0x80) {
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

// Whether NFC may change `character` or the one before it.
bool mayChange(std::uint32_t character) {
    return character >= firstComposing && !isInert(character);
}

// Whether the UTF-8 `text`, valid, may change under NFC.
bool mayChangeText(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    while (at < end) {
        std::uint32_t character = *at;
        const std::size_t length = *at < 0x80 ? 1 : utf8CharacterAt(at, end, character);
        if (length == 0 || mayChange(character)) {
            return true;
        }
        at += length;
    }
    return false;
}

// Puts `text` from `from` on into NFC, when `mayChange`; false when the library
// finds no characters there.
bool normalizeFrom(std::string& text, std::size_t from, bool mayChange) {
    if (!mayChange) {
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

// How a byte of an 8-bit set reads: its character's UTF-8, of at most three bytes
// (none for a byte that is no character), and whether NFC may change it.
struct ByteReading {
    char bytes[3];
    std::uint8_t size;
    bool mayChange;
};

// How each byte of one 8-bit set reads, so that a text is read a byte at a step.
struct SetReading {
    ByteReading bytes[256];
    bool anyMayChange;  // some byte's character may change under NFC
};

// The reading of `set`, made the first time it is asked for and kept for the run;
// the tool runs on one thread.
const SetReading& readingOf(const CharsetTable& set) {
    static std::map<const CharsetTable*, std::unique_ptr<SetReading>> made;
    std::unique_ptr<SetReading>& reading = made[&set];
    if (!reading) {
        reading = std::make_unique<SetReading>();
        reading->anyMayChange = false;
        for (std::size_t byte = 0; byte < 256; ++byte) {
            ByteReading& read = reading->bytes[byte];
            const std::uint32_t character = set.characterOf(static_cast<unsigned char>(byte));
            read.size = 0;
            // A byte of an 8-bit set stands for a character of the first 65,536 (three
            // bytes of UTF-8 at most), or for none.
            if (character < 0x10000) {
                read.size =
                    static_cast<std::uint8_t>(writeUtf8(read.bytes, character) - read.bytes);
                read.mayChange = mayChange(character);
                reading->anyMayChange = reading->anyMayChange || read.mayChange;
            }
        }
    }
    return *reading;
}

// What reading a text gave.
enum class Read { none, asItIs, toNormalize };

// Appends the characters of `bytes` to `out` in UTF-8, each byte beyond ASCII read in
// `set`; with `escaped`, `bytes` is the text of an escaped document (eightBit.h), in
// which only an escape stands for a byte of the file, and the other bytes beyond
// ASCII are UTF-8 from references. Returns none (with `out` as it was) when a byte is
// no character of the set, and whether NFC may change what was appended.
Read appendRead(std::string_view bytes, const SetReading& set, bool escaped, std::string& out) {
    // A byte gives at most three bytes of UTF-8, and a character from a reference
    // takes as many bytes here as in the text. Written here first, which spares
    // `out` the filling of the room it would make; the tool runs on one thread.
    static std::vector<char> room;
    if (room.size() < 3 * bytes.size() + 3) {
        room.resize(3 * bytes.size() + 3);
    }
    char* next = room.data();
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    bool changes = false;
    while (at < end) {
        if (copyEightAscii(at, end, next)) {
            continue;
        }
        const ByteReading* read = &set.bytes[*at];
        std::size_t length = 1;
        if (*at < 0x80) {
            *next++ = static_cast<char>(*at++);
            continue;
        }
        if (escaped) {
            if (isEscapeLead(*at) && end - at >= 2) {
                read = &set.bytes[static_cast<unsigned char>(escapedByte(at[0], at[1]))];
                length = 2;
            } else {
                std::uint32_t character = 0;
                length = utf8CharacterAt(at, end, character);
                if (length == 0) {
                    return Read::none;
                }
                next = writeUtf8(next, character);
                changes = changes || mayChange(character);
                at += length;
                continue;
            }
        }
        if (read->size == 0) {
            return Read::none;
        }
        next[0] = read->bytes[0];
        next[1] = read->bytes[1];
        next[2] = read->bytes[2];
        next += read->size;
        changes = changes || read->mayChange;
        at += length;
    }
    out.append(room.data(), static_cast<std::size_t>(next - room.data()));
    return changes ? Read::toNormalize : Read::asItIs;
}

// Appends `utf8` to `out`, in NFC, when it is valid UTF-8 alone, and returns whether it is.
bool appendNfcFrom(std::string_view utf8, std::string& out) {
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = at + utf8.size();
    bool changes = false;
    while (at < end) {
        if (end - at >= 8 && eightAscii(at)) {
            at += 8;
            continue;
        }
        if (*at < 0x80) {
            ++at;
            continue;
        }
        std::uint32_t character = 0;
        const std::size_t length = utf8CharacterAt(at, end, character);
        if (length == 0) {
            return false;
        }
        changes = changes || mayChange(character);
        at += length;
    }
    const std::size_t from = out.size();
    out.append(utf8);
    if (!normalizeFrom(out, from, changes)) {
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
          set_(stock.ownBytes && stock.charset ? charsetTable(*stock.charset) : nullptr),
          reading_(set_ != nullptr ? &readingOf(*set_) : nullptr) {}

    // Appends the characters of `symbol`, at `place`, in NFC to `out`; false when it
    // has none. `place` grows from one call to the next.
    bool append(std::string_view symbol, std::size_t place, std::string& out) {
        if (!holdsOwnBytes(place)) {
            // ASCII, or UTF-8: from a file the library converted, or from references.
            return appendNfcFrom(symbol, out);
        }
        if (reading_ == nullptr) {
            return false;
        }
        const std::size_t from = out.size();
        while (mixed_ < stock_.mixedSymbols.size() && stock_.mixedSymbols[mixed_].first < place) {
            ++mixed_;
        }
        const bool mixed =
            mixed_ < stock_.mixedSymbols.size() && stock_.mixedSymbols[mixed_].first == place;
        const Read read = mixed
                              ? appendRead(stock_.mixedSymbols[mixed_].second, *reading_, true, out)
                              : appendRead(symbol, *reading_, false, out);
        if (read == Read::none || !normalizeFrom(out, from, read == Read::toNormalize)) {
            out.resize(from);
            return false;
        }
        return true;
    }

    // Whether the symbol at `place` holds bytes of the file's own; `place` grows from
    // one call to the next.
    bool holdsOwnBytes(std::size_t place) {
        const std::vector<std::size_t>& own = stock_.ownByteSymbols;
        while (own_ < own.size() && own[own_] < place) {
            ++own_;
        }
        return own_ < own.size() && own[own_] == place;
    }

private:
    const StockEncoding& stock_;
    const CharsetTable* set_;
    const SetReading* reading_;
    std::size_t own_ = 0;    // the first of ownByteSymbols not passed yet
    std::size_t mixed_ = 0;  // the first of mixedSymbols not passed yet
};

// `reading` without leading U+FEFF, where joining two files saved with a byte-order
// mark puts one, and without trailing carriage returns (a line ended CR CR LF).
std::string_view withoutNoise(std::string_view reading) {
    while (reading.substr(0, utf8ByteOrderMark.size()) == utf8ByteOrderMark) {
        reading.remove_prefix(utf8ByteOrderMark.size());
    }
    while (!reading.empty() && reading.back() == '\r') {
        reading.remove_suffix(1);
    }
    return reading;
}

// The lengths and first two bytes that a set of texts has, some texts sharing one:
// a text that has none of them is none of the set.
class Shapes {
public:
    Shapes() : seen_(1U << 16), starts_(1U << 16) {}
    void add(std::string_view text) {
        seen_[shapeOf(text)] = 1;
        starts_[startOf(text)] = 1;
    }
    bool mayBe(std::string_view text) const {
        return seen_[shapeOf(text)] != 0;
    }
    // Whether a text of the set may start with `start`, a text's first two bytes or
    // fewer.
    bool mayStartWith(std::string_view start) const {
        return starts_[startOf(start)] != 0;
    }

private:
    static std::size_t shapeOf(std::string_view text) {
        const std::size_t first = text.size() > 0 ? static_cast<unsigned char>(text[0]) : 0;
        const std::size_t second = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
        return ((text.size() & 0xFF) << 8 | ((first * 31 + second) & 0xFF)) & 0xFFFF;
    }
    static std::size_t startOf(std::string_view text) {
        const std::size_t first = text.size() > 0 ? static_cast<unsigned char>(text[0]) : 0;
        const std::size_t second = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
        return first << 8 | second;
    }
    std::vector<unsigned char> seen_;    // 1 for a shape that a text has
    std::vector<unsigned char> starts_;  // 1 for the first two bytes of a text
};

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

    // Calls `visit` with each reading of `line`, each once. With `shapes`, a reading
    // in an 8-bit set that could be none of them is left out, before the rest of the
    // line is read, where the set holds no character that NFC could change.
    template <typename Visit>
    void read(std::string_view line, const Shapes* shapes, Visit visit) {
        readings_.clear();
        ends_.clear();
        if (appendNfcFrom(line, readings_)) {
            keep();
        }
        for (const SetReading* set : sets_) {
            if (shapes != nullptr && !set->anyMayChange &&
                !shapes->mayStartWith(startOf(line, *set))) {
                continue;
            }
            const std::size_t from = readings_.size();
            const Read read = appendRead(line, *set, false, readings_);
            if (read != Read::none && normalizeFrom(readings_, from, read == Read::toNormalize)) {
                keep();
            }
        }
        for (const Charset& set : wholeTexts_) {
            const std::size_t from = readings_.size();
            if (convertToUtf8(set, line, readings_) &&
                normalizeFrom(readings_, from,
                              mayChangeText(std::string_view(readings_).substr(from)))) {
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

    // The 8-bit sets that lines are read in, each once.
    const std::vector<const SetReading*>& sets() const {
        return sets_;
    }
    // Whether some set is read a whole line at a time.
    bool readsWhole() const {
        return !wholeTexts_.empty();
    }

private:
    // The first two bytes (or fewer) of `line`'s reading in `set`.
    std::string_view startOf(std::string_view line, const SetReading& set) {
        char* const start = start_;
        std::size_t size = 0;
        for (std::size_t i = 0; i < line.size() && i < 2 && size < 2; ++i) {
            const ByteReading& read = set.bytes[static_cast<unsigned char>(line[i])];
            const std::size_t length = static_cast<unsigned char>(line[i]) < 0x80
                                           ? 1
                                           : static_cast<std::size_t>(read.size);
            if (length == 0) {
                break;
            }
            if (static_cast<unsigned char>(line[i]) < 0x80) {
                start[size] = line[i];
            } else {
                std::copy(read.bytes, read.bytes + length, start + size);
            }
            size += length;
        }
        return std::string_view(start, size < 2 ? size : 2);
    }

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
        if (table == nullptr) {
            return;
        }
        const SetReading* reading = &readingOf(*table);
        for (const SetReading* known : sets_) {
            if (known == reading) {
                return;
            }
        }
        sets_.push_back(reading);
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

    std::vector<const SetReading*> sets_;  // the 8-bit sets, read by table
    std::vector<Charset> wholeTexts_;      // the sets with lead bytes, read whole
    std::string readings_;                 // the line's readings, one after the other
    std::vector<std::size_t> ends_;        // where each of them ends in `readings_`
    char start_[6];                        // the first bytes of a reading, at most six
};

// Whether `line` has readings other than itself: it is beyond ASCII, or ends in a
// carriage return.
bool hasOtherReadings(std::string_view line) {
    return !line.empty() && (line.back() == '\r' || !isAscii(line));
}

// Whether `text` is UTF-8 beyond ASCII, which the bytes of a symbol with references are.
bool isUtf8BeyondAscii(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    while (at < end && *at < 0x80) {
        ++at;
    }
    // Most bytes of an 8-bit set beyond ASCII can start no UTF-8.
    if (at == end || *at < 0xC2 || *at > 0xF4) {
        return false;
    }
    return isUtf8(text);
}

// The readings of lines spelled in the bytes of an 8-bit stock file, as a symbol that
// holds the file's own bytes and no reference holds them. Where the set gives each
// byte a character of its own and NFC changes none of them, such a symbol's
// characters are a reading exactly when its bytes are that reading's spelling, so a
// look-up of its bytes tells both.
class Speller {
public:
    Speller(const StockEncoding& stock, const std::optional<Charset>& ansi,
            const std::optional<Charset>& oem)
        : lines_(stock, ansi, oem) {
        const CharsetTable* table =
            stock.ownBytes && stock.charset ? charsetTable(*stock.charset) : nullptr;
        if (table == nullptr || lines_.readsWhole() || !spellsEachCharacter(*table)) {
            return;
        }
        table_ = table;
        own_ = &readingOf(*table);
        for (std::uint32_t character = 0x80; character < 0x800; ++character) {
            twoBytes_[character] = static_cast<std::int16_t>(spellingOf(character));
        }
        for (const SetReading* set : lines_.sets()) {
            if (set != own_ && !set->anyMayChange) {
                others_.push_back(byteSpellings(*set));
            } else if (set != own_) {
                table_ = nullptr;  // its readings must be made in NFC first
                return;
            }
        }
    }

    // Whether the stock file's symbols can be matched so.
    bool usable() const {
        return table_ != nullptr;
    }

    // Appends to `keys` the spelling of each reading of `lineInKeys`, a line that has
    // other readings, that differs from it;
    // false when one of them is UTF-8 beyond ASCII, which a symbol with references
    // could hold for other characters.
    bool spell(std::string_view lineInKeys, IDList& keys) {
        // An append to `keys` may move the line.
        const std::string_view line(room(line_, lineInKeys.size()), lineInKeys.size());
        std::memcpy(line_.data(), lineInKeys.data(), lineInKeys.size());
        bool safe = true;
        const auto add = [&](std::string_view spelling) {
            if (spelling != line) {
                safe = safe && !isUtf8BeyondAscii(spelling);
                keys.push_back(spelling);
            }
        };
        if (line.back() == '\r') {
            // A reading without its carriage returns: every reading, made whole.
            lines_.read(line, nullptr, [&](std::string_view reading) {
                if (encode(reading)) {
                    add(spelling());
                }
            });
            return safe;
        }
        // The stock file's own reading is spelled as the line itself.
        if (spellUtf8(line)) {
            add(spelling());
        }
        for (const std::array<std::int16_t, 256>& other : others_) {
            if (mapBytes(line, other)) {
                add(spelling());
            }
        }
        return safe;
    }

private:
    // Whether each byte of the set that has a character has one of its own, beyond
    // ASCII, and not U+FEFF, which a reading loses, and NFC changes none of them.
    static bool spellsEachCharacter(const CharsetTable& table) {
        if (readingOf(table).anyMayChange) {
            return false;
        }
        for (std::size_t byte = 0x80; byte < 256; ++byte) {
            const std::uint32_t character = table.characterOf(static_cast<unsigned char>(byte));
            if (character == CharsetTable::noCharacter) {
                continue;
            }
            if (character < 0x80 || character == 0xFEFF ||
                table.byteOf(character) != static_cast<int>(byte)) {
                return false;
            }
        }
        return true;
    }

    // For each byte of `set`, the byte that spells its character in the stock file's
    // set, or -1.
    std::array<std::int16_t, 256> byteSpellings(const SetReading& set) const {
        std::array<std::int16_t, 256> spelled{};
        for (std::size_t byte = 0; byte < 256; ++byte) {
            spelled[byte] = static_cast<std::int16_t>(byte);
            if (byte >= 0x80) {
                const ByteReading& read = set.bytes[byte];
                std::uint32_t character = 0;
                const auto* at = reinterpret_cast<const unsigned char*>(read.bytes);
                spelled[byte] =
                    read.size != 0 && utf8CharacterAt(at, at + read.size, character) != 0
                        ? static_cast<std::int16_t>(spellingOf(character))
                        : -1;
            }
        }
        return spelled;
    }

    // The byte that spells `character`, or -1. An ASCII byte is ASCII in every
    // reading, whatever a set's table says of it.
    int spellingOf(std::uint32_t character) const {
        if (character < 0x80) {
            return static_cast<int>(character);
        }
        const int byte = table_->byteOf(character);
        return byte >= 0x80 ? byte : -1;
    }

    // Spells the UTF-8 `reading`, in NFC, into `spelling_`; false when a character is
    // not in the set. A character takes one byte there, and at least one in UTF-8.
    bool encode(std::string_view reading) {
        char* const start = room(spelling_, reading.size());
        char* next = start;
        const auto* at = reinterpret_cast<const unsigned char*>(reading.data());
        const auto* const end = at + reading.size();
        while (at < end) {
            const unsigned lead = *at;
            if (lead < 0x80) {
                if (!copyEightAscii(at, end, next)) {
                    *next++ = static_cast<char>(lead);
                    ++at;
                }
                continue;
            }
            int byte = -1;
            std::size_t length = 2;
            // Most letters of an 8-bit set are two bytes of UTF-8, led by 0xC2-0xDF.
            if (lead - 0xC2 < 0xE0 - 0xC2 && end - at >= 2 && (at[1] & 0xC0) == 0x80) {
                byte = twoBytes_[(lead & 0x1F) << 6 | (at[1] & 0x3F)];
            } else {
                std::uint32_t character = 0;
                length = utf8CharacterAt(at, end, character);
                byte = length == 0 ? -1 : spellingOf(character);
            }
            if (byte < 0) {
                return false;
            }
            *next++ = static_cast<char>(byte);
            at += length;
        }
        spellingSize_ = static_cast<std::size_t>(next - start);
        return true;
    }

    // Spells the line's UTF-8 reading into `spelling_`; false when it has none or it
    // is not in the set.
    bool spellUtf8(std::string_view line) {
        if (encode(line)) {
            // Each character is one of the set's, which NFC leaves as they are.
            return true;
        }
        scratch_.clear();
        return appendNfcFrom(line, scratch_) && encode(withoutNoise(scratch_)) &&
               spellingSize_ != 0;
    }

    // Spells the line's reading in a set whose characters NFC leaves as they are, by
    // `spelled`, into `spelling_`; false when a byte has no spelling.
    bool mapBytes(std::string_view line, const std::array<std::int16_t, 256>& spelled) {
        char* const out = room(spelling_, line.size());
        spellingSize_ = line.size();
        for (std::size_t i = 0; i < line.size(); ++i) {
            const std::int16_t byte = spelled[static_cast<unsigned char>(line[i])];
            if (byte < 0) {
                return false;
            }
            out[i] = static_cast<char>(byte);
        }
        return true;
    }

    LineReader lines_;
    const CharsetTable* table_ = nullptr;
    const SetReading* own_ = nullptr;
    // The spelling of each character of two bytes of UTF-8, U+0080-U+07FF, or -1.
    std::array<std::int16_t, 0x800> twoBytes_{};
    std::vector<std::array<std::int16_t, 256>> others_;  // the other 8-bit sets
    // At least `size` bytes of `buffer`, which only grows.
    static char* room(std::vector<char>& buffer, std::size_t size) {
        if (buffer.size() < size) {
            buffer.resize(size);
        }
        return buffer.data();
    }

    std::string_view spelling() const {
        return std::string_view(spelling_.data(), spellingSize_);
    }

    std::vector<char> line_;      // the line being spelled
    std::vector<char> spelling_;  // a spelling, of `spellingSize_` bytes
    std::size_t spellingSize_ = 0;
    std::string scratch_;
};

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
        LineReader(stock, ansi, oem).read(line, nullptr, [&readings](std::string_view reading) {
            readings.emplace_back(reading);
        });
    }
    return readings;
}

namespace {

// Takes the mark off each symbol in `unneeded` whose characters are a reading of one
// of the first `lineCount` of `lines`. With `spelled`, the marks are those of a
// selection by the lines' bytes and the spellings of their readings as symbols hold
// them (Speller), which leaves only the symbols with references beyond ASCII to read.
void keepByCharacters(const IDList& lines, std::size_t lineCount, bool spelled,
                      const IDList& allIDs, const StockEncoding& stock,
                      std::vector<bool>& unneeded) {
    if (spelled && stock.ownByteSymbols.size() == allIDs.size()) {
        return;  // every symbol holds the file's own bytes, and no reference
    }
    // The characters of each symbol that the lines' bytes did not keep. An ASCII
    // symbol is its own characters.
    SymbolReader symbolReader(stock);
    std::string characters;         // each symbol's, one after the other
    std::vector<std::size_t> ends;  // where each of them ends in `characters`
    std::vector<std::size_t> places;
    Shapes shapes;
    for (std::size_t place = 0; place < allIDs.size(); ++place) {
        if (unneeded[place] &&
            (!spelled || (!symbolReader.holdsOwnBytes(place) && !isAscii(allIDs[place])))) {
            const std::size_t start = characters.size();
            if (symbolReader.append(allIDs[place], place, characters)) {
                ends.push_back(characters.size());
                places.push_back(place);
                shapes.add(std::string_view(characters).substr(start));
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
    for (std::size_t i = 0; i < lineCount; ++i) {
        const std::string_view line = lines[i];
        if (hasOtherReadings(line)) {
            lineReader.read(line, &shapes, [&readings, &shapes](std::string_view reading) {
                if (shapes.mayBe(reading)) {
                    readings.push_back(reading);
                }
            });
        }
    }
    if (readings.empty()) {
        return;
    }
    const SymbolSetPtr named = makeSymbolSet(readings);
    std::size_t start = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (containsSymbol(*named, std::string_view(characters).substr(start, ends[i] - start))) {
            unneeded[places[i]] = false;
        }
        start = ends[i];
    }
}

// Marks again each symbol with references beyond ASCII that the spellings kept and
// no line of the first `lineCount` of `lines` names by its bytes: a spelling in the
// file's own bytes that is also UTF-8 says nothing of such a symbol.
void keepOnlyLinesOf(const IDList& lines, std::size_t lineCount, const IDList& allIDs,
                     const StockEncoding& stock, std::vector<bool>& unneeded) {
    if (stock.ownByteSymbols.size() == allIDs.size()) {
        return;  // every symbol holds the file's own bytes
    }
    SymbolReader symbolReader(stock);
    IDList alone;  // the lines, which the set refers to
    SymbolSetPtr strict;
    for (std::size_t place = 0; place < allIDs.size(); ++place) {
        if (unneeded[place] || symbolReader.holdsOwnBytes(place) || isAscii(allIDs[place])) {
            continue;
        }
        if (!strict) {
            for (std::size_t i = 0; i < lineCount; ++i) {
                alone.push_back(lines[i]);
            }
            strict = makeSymbolSet(alone);
        }
        unneeded[place] = !containsSymbol(*strict, allIDs[place]);
    }
}

}  // namespace

void keepListedCharacters(const IDList& lines, const IDList& allIDs, const StockEncoding& stock,
                          std::vector<bool>& unneeded) {
    // Most lists are plain ASCII, with no carriage return left in a line: their
    // lines have no reading but themselves, which the selection by bytes has seen.
    if (lines.isAsciiWithout('\r')) {
        return;
    }
    keepByCharacters(lines, lines.size(), false, allIDs, stock, unneeded);
}

std::vector<bool> markUnlisted(const IDList& allIDs, IDList& lines, const StockEncoding& stock) {
    // Most lists are plain ASCII, with no carriage return left in a line: their
    // lines have no reading but themselves, and the bytes tell all.
    if (lines.isAsciiWithout('\r')) {
        return markMissing(*makeSymbolSet(lines), allIDs);
    }
    const std::size_t lineCount = lines.size();
    bool spelled = false;
    bool safe = true;
    // A symbol that holds both the file's bytes and references is read as characters.
    if (stock.mixedSymbols.empty()) {
        Speller speller(stock, ansiCharset(), oemCharset());
        spelled = speller.usable();
        for (std::size_t i = 0; spelled && i < lineCount; ++i) {
            const std::string_view line = lines[i];
            if (hasOtherReadings(line)) {
                safe = speller.spell(line, lines) && safe;
            }
        }
    }
    std::vector<bool> unneeded = markMissing(*makeSymbolSet(lines), allIDs);
    if (!safe) {
        keepOnlyLinesOf(lines, lineCount, allIDs, stock, unneeded);
    }
    keepByCharacters(lines, lineCount, spelled, allIDs, stock, unneeded);
    return unneeded;
}
