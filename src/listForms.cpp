// A list line's other forms: its readings in the encodings it may have been saved
// in, spelled as the stock file holds each character.

#include "listForms.h"

#include <cstdint>

#include "utf8.h"

namespace {

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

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

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// `line` without the byte-order marks at its start (where joining two files saved
// with one puts it) and the carriage returns at its end (a line ended CR CR LF).
std::string_view withoutNoise(std::string_view line) {
    while (line.substr(0, byteOrderMark.size()) == byteOrderMark) {
        line.remove_prefix(byteOrderMark.size());
    }
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// How one byte of a line read in an 8-bit set is spelled in a stock symbol: at most
// three bytes, none for a byte that is no character of the set.
struct ByteSpelling {
    char bytes[3];
    std::uint8_t size;
};

// Each byte's character in one 8-bit set, spelled in UTF-8 and as the 8-bit stock
// file holds it, so that a line's reading in the set is spelled byte by byte.
struct Reading {
    const CharsetTable* set;
    ByteSpelling utf8[256];
    ByteSpelling stock[256];
};

// The stock file's spelling of `character`: its byte in `stockSet` where the set
// holds it, the UTF-8 of a reference where it does not. Writes at `out`; returns the
// end.
char* putAsStockHolds(char* out, std::uint32_t character, const CharsetTable& stockSet) {
    const int byte = stockSet.byteOf(character);
    if (byte < 0) {
        return writeUtf8(out, character);
    }
    *out++ = static_cast<char>(byte);
    return out;
}

// The lengths and first bytes that the stock file's symbols have: a form that no
// symbol has both of can match nothing, and is left out of the list, which spares
// the selection a look-up set of forms that name nothing in stock.
class SymbolShapes {
public:
    explicit SymbolShapes(const IDList& symbols) : shapes_(256 * 256), firstBytes_(256) {
        for (const std::string_view symbol : symbols) {
            if (!symbol.empty()) {
                shapes_[shapeOf(symbol)] = 1;
                firstBytes_[static_cast<unsigned char>(symbol[0])] = 1;
            }
        }
    }
    bool mayBeASymbol(std::string_view form) const {
        return shapes_[shapeOf(form)] != 0;
    }
    bool mayStartASymbol(char firstByte) const {
        return firstBytes_[static_cast<unsigned char>(firstByte)] != 0;
    }

private:
    // Lengths from 255 up share a shape.
    static std::size_t shapeOf(std::string_view symbol) {
        const std::size_t length = symbol.size() < 255 ? symbol.size() : 255;
        return length << 8 | static_cast<unsigned char>(symbol[0]);
    }
    std::vector<unsigned char> shapes_;  // 1 for a length and first byte that a symbol has
    std::vector<unsigned char> firstBytes_;
};

// Makes the other forms of one list's lines. A symbol of the stock file is a string
// of characters spelled in bytes as the file can hold them: all UTF-8 in a file the
// library converts, and in an 8-bit file the set's own byte for a character the set
// holds, UTF-8 for one only a reference could put there (or every one of them, from
// an exporter that writes each letter beyond ASCII as a reference). A list line is
// bytes whose characters depend on the encoding it was saved in, which nothing in
// the line says. So each reading of the line that gives characters (UTF-8 where the
// line is valid UTF-8, the stock file's set, ISO-8859-1, the ANSI code page) is
// spelled in each way the stock file can hold it, and every spelling other than the
// line joins the list.
//
// The forms only add to what the line matches: the line stays in the list as it is,
// so every product that its bytes keep is still kept, and a form can only keep
// besides a product whose symbol spells the same characters as one reading of the
// line. Nothing is guessed: a byte that is no character of a set gives that reading
// no characters at all, and a character that a set lacks is never replaced by a
// stand-in such as "?" (the tables hold only exact characters).
class FormMaker {
public:
    // Leaves out a form that no symbol of `shapes` could be, when there are some.
    FormMaker(const StockEncoding& stock, const std::optional<Charset>& ansi,
              const SymbolShapes* shapes)
        : shapes_(shapes) {
        stockSet_ = stock.ownBytes && stock.charset ? charsetTable(*stock.charset) : nullptr;
        if (stockSet_ != nullptr) {
            twoBytes_.resize(0x800);
            for (std::uint32_t character = 0x80; character < 0x800; ++character) {
                ByteSpelling& spelling = twoBytes_[character];
                spelling.size = static_cast<std::uint8_t>(
                    putAsStockHolds(spelling.bytes, character, *stockSet_) - spelling.bytes);
            }
        }
        // A file converted from ISO-8859-1, by the library now or by an earlier run
        // (which left it in UTF-8), was made from a list that may be in ISO-8859-1
        // too; and ISO-8859-1 is the set that most programs take bytes to be in.
        const std::optional<Charset> latin1 = charsetNamed("ISO-8859-1");
        for (const std::optional<Charset>& source : {stock.charset, latin1, ansi}) {
            const CharsetTable* set = source ? charsetTable(*source) : nullptr;
            bool seen = set == nullptr;
            for (const Reading& known : readings_) {
                seen = seen || known.set == set;
            }
            if (!seen) {
                readings_.push_back(readingIn(*set));
            }
        }
    }

    // Appends to `forms` the other forms of `line`, each once; `ascii` says whether
    // the line is all ASCII. The line may be an entry of `forms`: it is read before
    // anything is appended.
    void append(std::string_view line, bool ascii, IDList& forms) {
        line_ = line;
        found_.clear();
        foundEnds_.clear();
        const std::string_view clean = withoutNoise(line);
        if (!clean.empty() && clean.size() != line.size()) {
            add(clean);
            if (!isAscii(clean)) {
                appendReadings(clean);
            }
        }
        if (!ascii) {
            appendReadings(line);
        }
        std::size_t start = 0;
        for (const std::size_t end : foundEnds_) {
            forms.push_back(std::string_view(found_).substr(start, end - start));
            start = end;
        }
    }

private:
    Reading readingIn(const CharsetTable& set) const {
        Reading reading{};
        reading.set = &set;
        for (std::size_t byte = 0; byte < 256; ++byte) {
            // A byte of an 8-bit set stands for a character of the first 65,536 (three
            // bytes of UTF-8 at most), or for none.
            const std::uint32_t character = set.characterOf(static_cast<unsigned char>(byte));
            if (character >= 0x10000) {
                continue;
            }
            ByteSpelling& utf8 = reading.utf8[byte];
            utf8.size = static_cast<std::uint8_t>(writeUtf8(utf8.bytes, character) - utf8.bytes);
            if (stockSet_ != nullptr) {
                ByteSpelling& stock = reading.stock[byte];
                stock.size = static_cast<std::uint8_t>(
                    putAsStockHolds(stock.bytes, character, *stockSet_) - stock.bytes);
            }
        }
        return reading;
    }

    // Adds the spellings of the readings of `line`, which is not all ASCII.
    void appendReadings(std::string_view line) {
        // A character takes at most four bytes in UTF-8, a byte of an 8-bit set at
        // most three.
        if (buffer_.size() < 4 * line.size()) {
            buffer_.resize(4 * line.size());
        }
        // Its all-UTF-8 spelling is the line itself.
        if (stockSet_ != nullptr && spellUtf8(line)) {
            add(spelled(end_));
        }
        for (const Reading& reading : readings_) {
            // The stock file's own set spells its reading of the line as the line:
            // each table gives every character of its set one byte only.
            if (stockSet_ != nullptr && reading.set != stockSet_ &&
                mayStartASymbol(line, reading.stock) && spell(line, reading.stock)) {
                add(spelled(end_));
            }
            if (mayStartASymbol(line, reading.utf8) && spell(line, reading.utf8)) {
                add(spelled(end_));
            }
        }
    }

    // Spells the UTF-8 `line` as the 8-bit stock file holds it into the buffer up to
    // `end_`; false when it is not valid UTF-8. Letters beyond ASCII in the sets
    // that have them mostly take two bytes in UTF-8: those are spelled from a table.
    bool spellUtf8(std::string_view line) {
        const auto* at = reinterpret_cast<const unsigned char*>(line.data());
        const auto* end = at + line.size();
        char* out = buffer_.data();
        while (at < end) {
            const unsigned char lead = *at;
            if (lead < 0x80) {
                *out++ = static_cast<char>(lead);
                ++at;
            } else if (lead >= 0xC2 && lead <= 0xDF && end - at >= 2 && (at[1] & 0xC0) == 0x80) {
                const ByteSpelling& spelling = twoBytes_[((lead & 0x1F) << 6) | (at[1] & 0x3F)];
                out[0] = spelling.bytes[0];
                out[1] = spelling.bytes[1];
                out += spelling.size;
                at += 2;
            } else {
                std::uint32_t character = 0;
                const std::size_t length = utf8CharacterAt(at, end, character);
                if (length == 0) {
                    return false;
                }
                out = putAsStockHolds(out, character, *stockSet_);
                at += length;
            }
        }
        end_ = out;
        return true;
    }

    // Whether a spelling of `line` by `spellings` could start as a stock symbol does,
    // which spares most readings that name nothing in stock their spelling.
    bool mayStartASymbol(std::string_view line, const ByteSpelling* spellings) const {
        const ByteSpelling& first = spellings[static_cast<unsigned char>(line[0])];
        return first.size != 0 && (shapes_ == nullptr || shapes_->mayStartASymbol(first.bytes[0]));
    }

    // Spells `line` byte by byte into the buffer up to `end_`; false when a byte has
    // no spelling.
    bool spell(std::string_view line, const ByteSpelling* spellings) {
        char* out = buffer_.data();
        for (const char c : line) {
            const ByteSpelling& spelling = spellings[static_cast<unsigned char>(c)];
            if (spelling.size == 0) {
                return false;
            }
            out[0] = spelling.bytes[0];
            out[1] = spelling.bytes[1];
            out[2] = spelling.bytes[2];
            out += spelling.size;
        }
        end_ = out;
        return true;
    }

    std::string_view spelled(const char* end) const {
        return std::string_view(buffer_.data(), static_cast<std::size_t>(end - buffer_.data()));
    }

    // Adds `form` to the line's forms unless it is the line or one of them already,
    // or could be no symbol.
    void add(std::string_view form) {
        if (form == line_ || (shapes_ != nullptr && !shapes_->mayBeASymbol(form))) {
            return;
        }
        std::size_t start = 0;
        for (const std::size_t end : foundEnds_) {
            if (std::string_view(found_).substr(start, end - start) == form) {
                return;
            }
            start = end;
        }
        found_.append(form);
        foundEnds_.push_back(found_.size());
    }

    const SymbolShapes* shapes_;
    const CharsetTable* stockSet_ = nullptr;  // for the 8-bit spelling, or none
    std::vector<Reading> readings_;           // the 8-bit sets a line is read in
    std::vector<ByteSpelling> twoBytes_;      // the stock spelling of U+0080-U+07FF
    std::string_view line_;
    std::string found_;                   // the line's forms so far, one after the other
    std::vector<std::size_t> foundEnds_;  // where each of them ends in `found_`
    std::vector<char> buffer_;
    char* end_ = nullptr;  // where the last spelling ends in `buffer_`
};

// Whether `list` is plain ASCII without a line that ends in a carriage return: then
// no line of it has another form. Most lists are; the bytes are read in words, and
// only the last byte of each line on its own, when there is a carriage return.
bool hasNoOtherForms(const IDList& list) {
    if (!list.isAscii()) {
        return false;
    }
    // Most lists hold no carriage return at all once their line ends are taken off.
    if (!list.holds('\r')) {
        return true;
    }
    for (const std::string_view entry : list) {
        if (!entry.empty() && entry.back() == '\r') {
            return false;
        }
    }
    return true;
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

std::vector<std::string> otherForms(std::string_view line, const StockEncoding& stock,
                                    const std::optional<Charset>& ansi) {
    FormMaker maker(stock, ansi, nullptr);
    IDList forms;
    maker.append(line, isAscii(line), forms);
    return std::vector<std::string>(forms.begin(), forms.end());
}

void appendOtherForms(IDList& neededIDs, const StockEncoding& stock, const IDList& allIDs) {
    if (hasNoOtherForms(neededIDs)) {
        return;
    }
    // Made for the first line that has other forms: most lists have none.
    std::optional<SymbolShapes> shapes;
    std::optional<FormMaker> maker;
    const std::size_t lines = neededIDs.size();
    for (std::size_t i = 0; i < lines; ++i) {
        // Most lists are plain ASCII: those lines have no other form.
        const std::string_view entry = neededIDs[i];
        const bool ascii = isAscii(entry);
        if (ascii && (entry.empty() || entry.back() != '\r')) {
            continue;
        }
        if (!maker) {
            shapes.emplace(allIDs);
            maker.emplace(stock, ansiCharset(), &*shapes);
        }
        maker->append(entry, ascii, neededIDs);
    }
}
