// The pass over a stock file's bytes, following the XML library's parsing rules.

#include "byteScan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

#include "codeUnits.h"
#include "surrogates.h"
#include "textBasics.h"

namespace {

// The ASCII units of a name, as the library counts them.
constexpr std::array<bool, 0x80> asciiNameUnits = [] {
    std::array<bool, 0x80> units{};
    for (std::uint32_t unit = 0; unit < units.size(); ++unit) {
        units[unit] = isAsciiLetter(unit) || (unit >= '0' && unit <= '9') || unit == '_' ||
                      unit == ':' || unit == '-' || unit == '.';
    }
    return units;
}();

// A unit of a name, as the library counts one: everything beyond ASCII counts. A
// table, small enough to stand in every form of the scan.
bool isNameUnit(std::uint32_t unit) {
    return unit >= asciiNameUnits.size() || asciiNameUnits[unit];
}

int digitValue(std::uint32_t unit, bool hex) {
    if (unit >= '0' && unit <= '9') {
        return static_cast<int>(unit - '0');
    }
    const std::uint32_t lower = unit | 0x20;
    return hex && lower >= 'a' && lower <= 'f' ? static_cast<int>(lower - 'a' + 10) : -1;
}

// The bytes that end a run of bytes of no interest, one table for each place.
using StopTable = std::array<bool, 256>;

constexpr StopTable stopsAt(std::string_view bytes) {
    StopTable stops{};
    for (const char c : bytes) {
        stops[static_cast<unsigned char>(c)] = true;
    }
    return stops;
}

constexpr StopTable textStops = stopsAt("<&");
constexpr StopTable tagStops = stopsAt(">\"'");
constexpr StopTable doubleQuotedStops = stopsAt("\"&");
constexpr StopTable singleQuotedStops = stopsAt("'&");

constexpr std::string_view predefinedEntities[] = {"lt;", "gt;", "amp;", "apos;", "quot;"};

// The last value that a character can have.
constexpr std::uint32_t lastCharacter = 0x10FFFF;

// The code units of a file, `Width` bytes each with the high byte first or last,
// read up to its first NUL: the library takes that for the end of the document, and
// past it every unit reads as 0 here, as it does there. The width and byte order are
// decided once per file, so that a unit costs a load and no test of the encoding.
template <std::size_t Width, bool BigEndian>
struct FixedUnits {
    static constexpr std::size_t width = Width;
    // Runs of units of no interest are passed over through a table of the units that
    // end them.
    static constexpr bool skipsThroughTables = true;
    std::string_view bytes;
    std::size_t count;  // the units before the first NUL

    // The unit at `index`, which must be whole within the bytes.
    std::uint32_t raw(std::size_t index) const {
        return fixedCodeUnitAt<Width, BigEndian>(bytes.data(), index);
    }
    std::uint32_t operator[](std::size_t index) const {
        return index < count ? raw(index) : 0;
    }
};

// The same units read through codeUnitAt(), which tells the encoding for each one: the
// slow form that the others are held to.
struct EachUnitDecoded {
    // Wider units are compared with each stop in turn.
    static constexpr bool skipsThroughTables = false;
    std::string_view bytes;
    pugi::xml_encoding encoding;
    std::size_t width;
    std::size_t count;

    std::uint32_t raw(std::size_t index) const {
        return width == 1 ? static_cast<unsigned char>(bytes[index])
                          : codeUnitAt(bytes, index, encoding);
    }
    std::uint32_t operator[](std::size_t index) const {
        return index < count ? raw(index) : 0;
    }
};

// Whether `text` starts with the name of a predefined entity and ";", the most
// common references, which need not be followed through readReference(). Told by the
// first letter, so that most texts are compared with one name at most.
bool startsPredefinedReference(std::string_view text) {
    for (const std::string_view known : predefinedEntities) {
        if (!text.empty() && text[0] == known[0] && text.size() >= known.size() &&
            std::char_traits<char>::compare(text.data(), known.data(), known.size()) == 0) {
            return true;
        }
    }
    return false;
}

// A reference as the library reads one from its "&": "&#", decimal digits or "x" and
// hexadecimal digits, ";"; or "&", a name, ";".
struct Reference {
    enum class Kind { none, character, predefinedEntity, otherEntity };
    Kind kind = Kind::none;
    // A character reference's value; the library's wraps round in 32 bits, this one
    // stops past the last character, so that no number of digits brings it back
    // among them.
    std::uint32_t value = 0;
    // Past the reference, or at the unit that showed it is none.
    std::size_t end = 0;
};

// The reference whose "&" is at `at`, its units read by `unitAt` (0 past the end).
template <typename UnitAt>
Reference readReference(std::size_t at, const UnitAt& unitAt) {
    Reference found;
    std::size_t next = at + 1;
    if (unitAt(next) == '#') {
        ++next;
        const bool hex = unitAt(next) == 'x';
        next += hex ? 1 : 0;
        const std::size_t digits = next;
        std::uint32_t value = 0;
        for (int digit = digitValue(unitAt(next), hex); digit >= 0;
             digit = digitValue(unitAt(++next), hex)) {
            if (value <= lastCharacter) {
                value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
        }
        found.end = next;
        if (next != digits && unitAt(next) == ';') {
            found.kind = Reference::Kind::character;
            found.value = value;
            found.end = next + 1;
        }
        return found;
    }
    const std::size_t name = next;
    while (isNameUnit(unitAt(next))) {
        ++next;
    }
    found.end = next;
    if (next == name || unitAt(next) != ';') {
        return found;
    }
    found.end = next + 1;
    found.kind = Reference::Kind::otherEntity;
    for (const std::string_view known : predefinedEntities) {
        bool same = found.end - name == known.size();
        for (std::size_t i = 0; same && i < known.size(); ++i) {
            same = unitAt(name + i) == static_cast<unsigned char>(known[i]);
        }
        found.kind = same ? Reference::Kind::predefinedEntity : found.kind;
    }
    return found;
}

template <typename Units>
class Scanner {
public:
    // Until run() finds the first NUL, every unit counts.
    explicit Scanner(Units units) : units_(units) {}

    ByteScan run();
    // The result of run() for a file in which nothing that run() looks for can
    // stand, found by searching for the few bytes that start any of it; false,
    // with the result to be found by run(), when one of them does start something.
    // `search` finds those bytes.
    bool runQuickly(ByteScan& found, QuickStopSearch search);

private:
    // Where the first NUL unit stands; the number of units when there is none.
    std::size_t firstNul() const;
    // The next "<" or "&" of text at or after `from`.
    std::size_t nextInText(std::size_t from);
    // Past the bytes from `from` on that `stops` does not hold.
    std::size_t skipUnits(std::size_t from, const StopTable& stops) const;
    bool startsWith(std::size_t at, std::string_view text) const;
    // Whether the units from `at` on start with the name of a predefined entity and ";".
    bool startsPredefinedAt(std::size_t at) const;
    std::size_t find(std::size_t from, std::string_view text) const;
    // Past the next `terminator` at or after `from`.
    std::size_t pastTerminator(std::size_t from, std::string_view terminator) const;
    // Past the reference whose "&" is at `at`, noting what it refers to.
    std::size_t reference(std::size_t at);
    // Past the reference `found`, noting what it refers to.
    std::size_t noteReference(const Reference& found);
    // Notes a character reference to `value`.
    void characterReference(std::uint32_t value);
    // Notes a comment or processing instruction, which the load drops.
    void droppedMarkup();
    // Where the start tag of the first element stands, found past what may come
    // before it; `count` when there is none.
    std::size_t firstElementStart();
    // Past the markup whose "<" is at `at`.
    std::size_t markup(std::size_t at);
    // Past the start or end tag whose "<" stands just before `at`, counting the
    // elements that it opens and closes.
    std::size_t elementTag(std::size_t at);
    // Past the start or end tag whose "<" stands just before `at`.
    std::size_t tag(std::size_t at);
    std::size_t nextInTag(std::size_t at, std::uint32_t quote) const;
    // Past the document type declaration at `at`, noting where it stands.
    std::size_t doctype(std::size_t at);
    std::size_t doctypePrimitive(std::size_t at) const;
    std::size_t ignoreSection(std::size_t at) const;
    // Whether anything but NULs and whitespace follows the first NUL, up to `total`.
    void checkAfterNul(std::size_t total);
    // A second pass over the units, for the whitespace that the load drops from
    // texts that dropped markup splits.
    void findDroppedWhitespace();
    // Notes a character reference to a carriage return wherever one stands.
    void findCarriageReturnReferences();
    // The next "&" unit at or after `from`; `count` when there is none.
    std::size_t nextAmpersand(std::size_t from) const;

    Units units_;
    // What the scan found so far.
    ByteScan found_;
    // The elements open where the scan stands. Text outside every element is
    // dropped by the library unread, references and all, so it is not looked at.
    std::size_t openElements_ = 0;
    // Where the first element's start tag stands, once the scan has met it.
    std::size_t firstElement_ = ByteScan::none;
};

template <typename Units>
std::size_t Scanner<Units>::firstNul() const {
    const std::size_t total = units_.bytes.size() / units_.width;
    if (units_.width == 1) {
        const void* nul = std::memchr(units_.bytes.data(), 0, total);
        return nul == nullptr
                   ? total
                   : static_cast<std::size_t>(static_cast<const char*>(nul) - units_.bytes.data());
    }
    // Blocks of 64 bytes tested whole, in a loop that the compiler can take in
    // vectors; the block that holds a NUL, unit by unit.
    const std::size_t block = 64 / units_.width;
    std::size_t at = 0;
    for (; at + block <= total; at += block) {
        std::uint32_t least = units_.raw(at);
        for (std::size_t i = at + 1; i < at + block; ++i) {
            least = std::min(least, units_.raw(i));
        }
        if (least == 0) {
            break;
        }
    }
    for (; at < total; ++at) {
        if (units_.raw(at) == 0) {
            return at;
        }
    }
    return total;
}

template <typename Units>
ByteScan Scanner<Units>::run() {
    units_.count = firstNul();
    std::size_t at = 0;
    while (!found_.hidesContentAfterNul) {
        at = nextInText(at);
        if (at >= units_.count) {
            break;
        }
        if (units_[at] != '&') {
            at = markup(at);
        } else {
            at = openElements_ > 0 ? reference(at) : at + 1;
        }
    }
    checkAfterNul(units_.bytes.size() / units_.width);
    if (found_.mayJoinTexts && !found_.hidesContentAfterNul) {
        findDroppedWhitespace();
    }
    findCarriageReturnReferences();
    return found_;
}

// Most files hold no reference that run() reports, no document type declaration
// and no processing instruction but the declaration at their start. Then every
// result but `firstMarkup` is that of a file without markup, whatever markup
// stands where; so instead of following every tag, this looks at every "&" (run()
// decodes references in text and attribute values only, so a reference anywhere
// else that it would report sends the file to run(), which knows where it stands),
// every "<!DOCTYPE", every "<?" and every comment, the last two found by their "!".
// A NUL, which run() has to place, sends the file there too; so the bytes are read
// once, not once for the NUL and once for the rest. A comment matters only after the
// first element starts, where it may split a text.
//
// Each stop is judged by the bytes around it alone, so the file may be read in any
// order. It is read a window at a time from its last window to its first: the load
// that follows reads the file from its start, and finds what was read last still in
// the cache.
template <typename Units>
bool Scanner<Units>::runQuickly(ByteScan& found, QuickStopSearch search) {
    const std::size_t total = units_.count;
    const auto unitAt = [this](std::size_t at) { return units_[at]; };
    const std::size_t firstMarkup = find(0, "<");
    std::size_t firstElement = ByteScan::none;
    const auto plainAt = [&](std::size_t at) {
        const std::uint32_t unit = units_.raw(at);
        // The most common stop: the "!" of a CDATA section, of a comment or of a
        // "<!DOCTYPE".
        if (unit == '!') {
            const std::uint32_t next = units_[at + 1];
            if ((next != '-' && next != 'D') || at == 0 || units_.raw(at - 1) != '<') {
                return true;
            }
            if (next == 'D') {
                return !startsWith(at - 1, "<!DOCTYPE");
            }
            if (units_[at + 2] != '-') {
                return true;
            }
            if (firstElement == ByteScan::none) {
                firstElement = firstElementStart();
            }
            return at - 1 <= firstElement;
        }
        if (unit == '&') {
            // With neither "#" nor a name after it, an "&" starts no reference.
            const std::uint32_t next = units_[at + 1];
            if (next != '#' && (!isNameUnit(next) || startsPredefinedAt(at + 1))) {
                return true;
            }
            noteReference(readReference(at, unitAt));
            return !found_.hidesContentAfterNul && !found_.refersToWhitespace &&
                   !found_.refersToEntity && !found_.refersToNoCharacter;
        }
        if (unit == '?') {
            // A processing instruction that is not the declaration.
            return at == 0 || units_.raw(at - 1) != '<' || at - 1 == firstMarkup;
        }
        return false;  // NUL
    };
    // The same bytes a window for every width of unit.
    const std::size_t window = 16384 / units_.width;
    QuickStops stops;
    for (std::size_t windowEnd = total; windowEnd > 0;) {
        const std::size_t windowStart = (windowEnd - 1) / window * window;
        const std::string_view windowText = units_.bytes.substr(0, windowEnd * units_.width);
        for (std::size_t from = windowStart; from < windowEnd; from = stops.end) {
            search(windowText, from, stops);
            for (std::size_t i = 0; i < stops.count; ++i) {
                if (!plainAt(stops.positions[i])) {
                    return false;
                }
            }
        }
        windowEnd = windowStart;
    }
    found_.firstMarkup = firstMarkup == total ? ByteScan::none : firstMarkup;
    found = found_;
    return true;
}

// Text holds nothing of interest but "&" and "<".
template <typename Units>
std::size_t Scanner<Units>::nextInText(std::size_t from) {
    if (units_.width == 1 || Units::skipsThroughTables) {
        return skipUnits(from, textStops);
    }
    while (from < units_.count && units_[from] != '<' && units_[from] != '&') {
        ++from;
    }
    return from;
}

// Units one at a time through a table: most of a stock file is short runs between
// tags, where a call per run would cost more than the run. Every stop is ASCII, so a
// unit past the table is none.
template <typename Units>
std::size_t Scanner<Units>::skipUnits(std::size_t from, const StopTable& stops) const {
    for (; from < units_.count; ++from) {
        const std::uint32_t unit = units_.raw(from);
        if (unit < stops.size() && stops[unit]) {
            break;
        }
    }
    return from;
}

template <typename Units>
bool Scanner<Units>::startsWith(std::size_t at, std::string_view text) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (units_[at + i] != static_cast<unsigned char>(text[i])) {
            return false;
        }
    }
    return true;
}

template <typename Units>
bool Scanner<Units>::startsPredefinedAt(std::size_t at) const {
    if (units_.width == 1) {
        return startsPredefinedReference(units_.bytes.substr(at));
    }
    for (const std::string_view known : predefinedEntities) {
        if (startsWith(at, known)) {
            return true;
        }
    }
    return false;
}

// Where `text` next stands at or after `from`; `count` when nowhere.
template <typename Units>
std::size_t Scanner<Units>::find(std::size_t from, std::string_view text) const {
    if (from >= units_.count) {
        return units_.count;
    }
    if (units_.width == 1) {
        const std::size_t at = units_.bytes.substr(0, units_.count).find(text, from);
        return at == std::string_view::npos ? units_.count : at;
    }
    while (from < units_.count && !startsWith(from, text)) {
        ++from;
    }
    return from;
}

template <typename Units>
std::size_t Scanner<Units>::pastTerminator(std::size_t from, std::string_view terminator) const {
    const std::size_t at = find(from, terminator);
    return at == units_.count ? at : at + terminator.size();
}

template <typename Units>
std::size_t Scanner<Units>::reference(std::size_t at) {
    return noteReference(readReference(at, [this](std::size_t index) { return units_[index]; }));
}

template <typename Units>
std::size_t Scanner<Units>::noteReference(const Reference& found) {
    if (found.kind == Reference::Kind::character) {
        characterReference(found.value);
    }
    found_.refersToEntity = found_.refersToEntity || found.kind == Reference::Kind::otherEntity;
    return found.end;
}

template <typename Units>
void Scanner<Units>::characterReference(std::uint32_t value) {
    // Most references are to characters from "!" to just before the surrogates, which
    // none of these is.
    if (value > ' ' && value < leadSurrogateFirst) {
        return;
    }
    found_.hidesContentAfterNul = found_.hidesContentAfterNul || value == 0;
    found_.refersToNoCharacter = found_.refersToNoCharacter || value > lastCharacter ||
                                 isSurrogate(value) || value == 0xFFFE || value == 0xFFFF;
    found_.refersToWhitespace =
        found_.refersToWhitespace || value == ' ' || value == '\t' || value == '\n';
    found_.refersToCarriageReturn = found_.refersToCarriageReturn || value == '\r';
}

// Steps over the markup that starts at the "<" at `at`, with the library's rules for
// where each kind ends.
template <typename Units>
std::size_t Scanner<Units>::markup(std::size_t at) {
    if (found_.firstMarkup == ByteScan::none) {
        found_.firstMarkup = at;
    }
    const std::uint32_t next = units_[at + 1];
    if (next != '!' && next != '?') {
        if (firstElement_ == ByteScan::none) {
            firstElement_ = at;
        }
        return elementTag(at + 1);
    }
    if (startsWith(at, "<!--")) {
        droppedMarkup();
        return pastTerminator(at + 4, "-->");
    }
    if (startsWith(at, "<![CDATA[")) {
        return pastTerminator(at + 9, "]]>");
    }
    if (startsWith(at, "<!DOCTYPE")) {
        return doctype(at);
    }
    if (startsWith(at, "<?")) {
        // The library takes a target of "xml" in any letter case for a declaration.
        const bool declaration = (units_[at + 2] | 0x20) == 'x' && (units_[at + 3] | 0x20) == 'm' &&
                                 (units_[at + 4] | 0x20) == 'l' && !isNameUnit(units_[at + 5]);
        if (declaration && at != found_.firstMarkup && found_.laterDeclaration == ByteScan::none) {
            found_.laterDeclaration = at;
        }
        droppedMarkup();
        return pastTerminator(at + 2, "?>");
    }
    return tag(at + 1);
}

template <typename Units>
void Scanner<Units>::droppedMarkup() {
    found_.mayJoinTexts = found_.mayJoinTexts || firstElement_ != ByteScan::none;
}

// Steps over what markup() steps over before the first element, as it does.
template <typename Units>
std::size_t Scanner<Units>::firstElementStart() {
    for (std::size_t at = find(0, "<"); at < units_.count; at = find(at, "<")) {
        const std::uint32_t next = units_[at + 1];
        if (next != '!' && next != '?') {
            return at;
        }
        if (startsWith(at, "<!--")) {
            at = pastTerminator(at + 4, "-->");
        } else if (startsWith(at, "<![CDATA[")) {
            at = pastTerminator(at + 9, "]]>");
        } else if (startsWith(at, "<?")) {
            at = pastTerminator(at + 2, "?>");
        } else {
            at = tag(at + 1);
        }
    }
    return units_.count;
}

// A start or end tag from the unit after its "<", counting the elements it opens
// and closes.
template <typename Units>
std::size_t Scanner<Units>::elementTag(std::size_t at) {
    const bool endTag = units_[at] == '/';
    const std::size_t end = tag(at);
    if (endTag) {
        openElements_ -= openElements_ > 0 ? 1 : 0;
    } else if (units_[end - 1] == '>' && units_[end - 2] != '/') {
        ++openElements_;
    }
    return end;
}

// A start or end tag, up to its ">": an attribute value may hold ">" and "<", and
// its references are decoded.
template <typename Units>
std::size_t Scanner<Units>::tag(std::size_t at) {
    std::uint32_t quote = 0;
    while (at < units_.count && !found_.hidesContentAfterNul) {
        if (units_.width == 1 || Units::skipsThroughTables) {
            at = nextInTag(at, quote);
            if (at >= units_.count) {
                break;
            }
        }
        const std::uint32_t unit = units_[at];
        if (quote != 0 && unit == '&') {
            at = reference(at);
            continue;
        }
        if (quote == 0 && unit == '>') {
            return at + 1;
        }
        if (unit == '"' || unit == '\'') {
            quote = quote == 0 ? unit : (quote == unit ? 0 : quote);
        }
        ++at;
    }
    return at;
}

// Where the next unit of interest in a tag stands: a quote or ">" outside
// a value, its closing quote or "&" inside one. Tags make up most of a stock file.
template <typename Units>
std::size_t Scanner<Units>::nextInTag(std::size_t at, std::uint32_t quote) const {
    return skipUnits(
        at, quote == 0 ? tagStops : (quote == '"' ? doubleQuotedStops : singleQuotedStops));
}

// The document type declaration, which the library steps over as a group: "<!"
// opens a nested declaration up to its ">", a quoted string, comment or processing
// instruction is passed whole, "<![" starts a conditional section.
template <typename Units>
std::size_t Scanner<Units>::doctype(std::size_t at) {
    std::size_t depth = 0;
    std::size_t next = at + 2;
    while (next < units_.count) {
        if (units_[next] == '<' && units_[next + 1] == '!' && units_[next + 2] != '-') {
            if (units_[next + 2] == '[') {
                next = ignoreSection(next);
            } else {
                next += 2;
                ++depth;
            }
        } else if (units_[next] == '<' || units_[next] == '"' || units_[next] == '\'') {
            next = doctypePrimitive(next);
        } else if (units_[next] == '>' && depth == 0) {
            if (found_.doctypeBegin == ByteScan::none) {
                found_.doctypeBegin = at;
                found_.doctypeEnd = next + 1;
            }
            return next + 1;
        } else {
            depth -= units_[next] == '>' ? 1 : 0;
            ++next;
        }
    }
    return units_.count;
}

// Past a quoted string, comment or processing instruction in a document type
// declaration; `count` for anything else, which the library refuses.
template <typename Units>
std::size_t Scanner<Units>::doctypePrimitive(std::size_t at) const {
    const std::uint32_t unit = units_[at];
    if (unit == '"' || unit == '\'') {
        const std::size_t end = find(at + 1, unit == '"' ? "\"" : "'");
        return end == units_.count ? end : end + 1;
    }
    if (startsWith(at, "<?")) {
        return pastTerminator(at + 2, "?>");
    }
    if (startsWith(at, "<!--")) {
        return pastTerminator(at + 4, "-->");
    }
    return units_.count;
}

// Past a conditional section and the ones nested in it.
template <typename Units>
std::size_t Scanner<Units>::ignoreSection(std::size_t at) const {
    std::size_t depth = 0;
    std::size_t next = at + 3;
    while (next < units_.count) {
        if (startsWith(next, "<![")) {
            next += 3;
            ++depth;
        } else if (startsWith(next, "]]>")) {
            next += 3;
            if (depth == 0) {
                return next;
            }
            --depth;
        } else {
            ++next;
        }
    }
    return units_.count;
}

// The load decodes references in text and attribute values only, where run() has
// noted them; those elsewhere are noted too, as the quick pass notes every one.
template <typename Units>
void Scanner<Units>::findCarriageReturnReferences() {
    const auto unitAt = [this](std::size_t index) { return units_[index]; };
    for (std::size_t at = nextAmpersand(0); at < units_.count && !found_.refersToCarriageReturn;
         at = nextAmpersand(at + 1)) {
        const Reference reference = readReference(at, unitAt);
        found_.refersToCarriageReturn =
            reference.kind == Reference::Kind::character && reference.value == '\r';
    }
}

// Every "&" unit holds an "&" byte, which the C library finds faster than the units
// can be read one by one.
template <typename Units>
std::size_t Scanner<Units>::nextAmpersand(std::size_t from) const {
    const char* const bytes = units_.bytes.data();
    const std::size_t end = units_.count * units_.width;
    for (std::size_t next = from * units_.width; next < end;) {
        const void* found = std::memchr(bytes + next, '&', end - next);
        if (found == nullptr) {
            break;
        }
        const auto byte = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
        if (units_[byte / units_.width] == '&') {
            return byte / units_.width;
        }
        next = byte + 1;
    }
    return units_.count;
}

// A NUL unit ends the document for the library; only NULs and whitespace may follow.
template <typename Units>
void Scanner<Units>::checkAfterNul(std::size_t total) {
    for (std::size_t at = units_.count; at < total && !found_.hidesContentAfterNul; ++at) {
        const std::uint32_t unit = units_.raw(at);
        found_.hidesContentAfterNul = unit != 0 && !isXmlSpace(unit);
    }
}

// The pieces of one text, from an element tag to the next, as the second pass meets
// them.
struct TextPieces {
    // A comment or processing instruction stood among them.
    bool dropped = false;
    // The last text part or CDATA section among them, or `none`.
    std::size_t lastPart = ByteScan::none;
    // The whitespace met since that part (or since the start), not yet placed.
    std::string whitespace;
    // The whitespace placed, which counts only if `dropped` and a part stood here.
    std::vector<DroppedWhitespace> placed;

    void part(std::size_t number) {
        if (!whitespace.empty()) {
            const bool before = lastPart == ByteScan::none;
            placed.push_back({before ? number : lastPart, before, std::move(whitespace)});
            whitespace.clear();
        }
        lastPart = number;
    }

    // Ends the text, adding what counts to `found`.
    void end(std::vector<DroppedWhitespace>& found) {
        if (!whitespace.empty() && lastPart != ByteScan::none) {
            placed.push_back({lastPart, false, std::move(whitespace)});
        }
        if (dropped && lastPart != ByteScan::none) {
            found.insert(found.end(), std::make_move_iterator(placed.begin()),
                         std::make_move_iterator(placed.end()));
        }
        *this = TextPieces();
    }
};

// Each text node that the load makes counts, in document order: a text inside an
// element that is not whitespace only, and a CDATA section anywhere (the library
// keeps one outside the elements too). The markup is stepped over as run() steps
// over it, which notes nothing new: run() has met all of it before.
template <typename Units>
void Scanner<Units>::findDroppedWhitespace() {
    openElements_ = 0;
    TextPieces pieces;
    std::size_t parts = 0;
    std::size_t at = 0;
    while (at < units_.count) {
        const std::size_t markupAt = find(at, "<");
        if (openElements_ > 0 && markupAt > at) {
            bool blank = true;
            for (std::size_t i = at; i < markupAt && blank; ++i) {
                blank = isXmlSpace(units_[i]);
            }
            if (!blank) {
                pieces.part(parts++);
            } else {
                // Line ends as the load makes them: CR LF and a lone CR become LF.
                for (std::size_t i = at; i < markupAt; ++i) {
                    const std::uint32_t unit = units_[i];
                    if (unit != '\r' || units_[i + 1] != '\n') {
                        pieces.whitespace += unit == '\r' ? '\n' : static_cast<char>(unit);
                    }
                }
            }
        }
        if (markupAt >= units_.count) {
            break;
        }
        if (startsWith(markupAt, "<![CDATA[")) {
            if (openElements_ > 0) {
                pieces.part(parts);
            }
            ++parts;
        } else if (startsWith(markupAt, "<!--") || startsWith(markupAt, "<?")) {
            pieces.dropped = true;
        } else {
            pieces.end(found_.droppedWhitespace);
        }
        at = markup(markupAt);
    }
    pieces.end(found_.droppedWhitespace);
}

template <typename Units>
ByteScan scanUnits(Units units, QuickStopSearch search) {
    ByteScan found;
    if (Scanner<Units>(units).runQuickly(found, search)) {
        return found;
    }
    return Scanner<Units>(units).run();
}

template <std::size_t Width, bool BigEndian>
ByteScan scanFixedUnits(std::string_view bytes, QuickStopSearch search) {
    return scanUnits(FixedUnits<Width, BigEndian>{bytes, bytes.size() / Width}, search);
}

}  // namespace

ByteScan scanStockBytes(std::string_view bytes, pugi::xml_encoding encoding) {
    return scanStockBytes(
        bytes, encoding,
        fastestQuickStopSearch(codeUnitSize(encoding), codeUnitsBigEndian(encoding)));
}

ByteScan scanStockBytes(std::string_view bytes, pugi::xml_encoding encoding,
                        QuickStopSearch search) {
    const bool bigEndian = codeUnitsBigEndian(encoding);
    switch (codeUnitSize(encoding)) {
        case 2:
            return bigEndian ? scanFixedUnits<2, true>(bytes, search)
                             : scanFixedUnits<2, false>(bytes, search);
        case 4:
            return bigEndian ? scanFixedUnits<4, true>(bytes, search)
                             : scanFixedUnits<4, false>(bytes, search);
        default:
            return scanFixedUnits<1, false>(bytes, search);
    }
}

ByteScan scanStockBytesUnitByUnit(std::string_view bytes, pugi::xml_encoding encoding) {
    const std::size_t width = codeUnitSize(encoding);
    return Scanner<EachUnitDecoded>(EachUnitDecoded{bytes, encoding, width, bytes.size() / width})
        .run();
}
