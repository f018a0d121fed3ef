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
#include <cstring>
#include <map>
#include <memory>

#include "eightBit.h"
#include "symbolSet.h"
#include "utf8.h"

namespace {

// The combining marks begin at U+0300. No character below it decomposes, or
// composes with the one before it: a text of such characters alone (ASCII, Latin-1
// and the Latin letters of every 8-bit set of Europe) is in NFC as it stands.
constexpr std::uint32_t firstComposing = 0x300;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Whether the eight bytes at `at` are all ASCII, which symbols' digits mostly are.
bool eightAscii(const unsigned char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return (word & 0x8080808080808080U) == 0;
}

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
        if (end - at >= 8 && eightAscii(at)) {
            std::memcpy(next, at, 8);
            next += 8;
            at += 8;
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
    const SetReading* reading_;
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
    std::string characters;         // each symbol's, one after the other
    std::vector<std::size_t> ends;  // where each of them ends in `characters`
    std::vector<std::size_t> places;
    Shapes shapes;
    for (std::size_t place = 0; place < allIDs.size(); ++place) {
        if (unneeded[place]) {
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
    for (const std::string_view line : lines) {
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
