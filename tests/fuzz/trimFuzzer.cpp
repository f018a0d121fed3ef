// Fuzzes a whole run on one input: the bytes before the first separator line are
// the stock file, the bytes after it the symbol list; without a separator there is
// no symbol list file. After the run it checks what must always hold:
// - the list is read exactly when it is there and decodes without a NUL;
// - when the list was read and the stock file loaded, the product nodes left are
//   exactly the input's product nodes whose symbol is on the list, in their order;
// - otherwise (no list, a file that does not load, a document without
//   /products/product_list, a UTF-16 or UTF-32 file with a unit that the conversion
//   to UTF-8 would lose), and when the rewrite must refuse (hidden content after a
//   NUL, a reference to a declared entity, a declaration it would lose, a character
//   set switched by escape sequences), the stock file is byte for byte what it was;
// - a document type declaration comes back as it stood, and the references to
//   entities in the products left read the same as written before and after;
// - a product is kept when its symbol's bytes are a list line, or when its
//   characters as a reader sees them (in an 8-bit file its own bytes read in the
//   declared set and each reference by its character) are a reading of a line
//   beyond ASCII (UTF-8, the declared 8-bit set, ISO-8859-1), both in NFC, the
//   reading without leading U+FEFF and trailing carriage returns;
// - a rewritten file decodes in the encoding it declares (when the stock file did);
// - no temporary file is left behind.
// Products are compared as a reader sees them: a CDATA section is text like any
// other. When the rewrite kept a declaration that names an 8-bit character set, the
// products must also read the same with every byte taken for a character of its own,
// as Latin-1 takes them. A rewritten file is then run again with the same list, under
// the same checks, and that second run changes no byte, whatever encoding the list
// is in: a line in ISO-8859-1 that kept products of a Latin-1 file keeps them in the
// rewritten UTF-8 file too.

#include <pugixml.hpp>

#include <iconv.h>
#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "../sameScan.h"
#include "byteScan.h"
#include "charset.h"
#include "declaration.h"
#include "fixedNames.h"
#include "run.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view separator = "\n#### symbole.txt\n";

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
}

// UTF-16 after its byte-order mark, converted to UTF-8 by the standard library's
// facet; nothing when it cannot be converted.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string wide;
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        wide += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    using Facet = std::codecvt<char16_t, char, std::mbstate_t>;
    const Facet& facet = std::use_facet<Facet>(std::locale::classic());
    std::string narrow(wide.size() * 4, '\0');
    std::mbstate_t state{};
    const char16_t* wideNext = nullptr;
    char* narrowNext = nullptr;
    if (facet.out(state, wide.data(), wide.data() + wide.size(), wideNext, &narrow[0],
                  &narrow[0] + narrow.size(), narrowNext) != Facet::ok ||
        wideNext != wide.data() + wide.size()) {
        return std::nullopt;
    }
    narrow.resize(static_cast<std::size_t>(narrowNext - narrow.data()));
    return narrow;
}

// The symbols of a list, by the rules written out again independently; nothing when
// the list is refused.
std::optional<std::unordered_set<std::string>> listedSymbols(std::string text) {
    if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0) {
        const std::optional<std::string> decoded = utf16ToUtf8(text.substr(2), text[0] == '\xFE');
        if (!decoded) {
            return std::nullopt;
        }
        text = *decoded;
    }
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    text = text.substr(0, text.find('\x1A'));
    if (text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::unordered_set<std::string> symbols;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool ended = end != std::string::npos;
        if (!ended) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (ended && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            symbols.insert(line);
        }
        start = end + 1;
    }
    return symbols;
}

// `bytes` converted by glibc's iconv; nothing unless every character converts.
std::optional<std::string> iconvConvert(const std::string& bytes, const char* from,
                                        const char* to) {
    const iconv_t descriptor = iconv_open(to, from);
    check(descriptor != reinterpret_cast<iconv_t>(-1), "iconv knows the table's name");
    std::string out(4 * bytes.size() + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* next = &out[0];
    std::size_t outLeft = out.size();
    const bool converted = iconv(descriptor, &in, &inLeft, &next, &outLeft) == 0 &&
                           iconv(descriptor, nullptr, nullptr, &next, &outLeft) == 0;
    iconv_close(descriptor);
    if (!converted) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

// `line` in `to`, from `from`, when that gives the line back on the way back.
std::optional<std::string> sameText(const std::string& line, const char* from, const char* to) {
    std::optional<std::string> form = iconvConvert(line, from, to);
    if (form && iconvConvert(*form, to, from) != line) {
        return std::nullopt;
    }
    return form;
}

bool validUtf8(const std::string& text) {
    using Facet = std::codecvt<char32_t, char, std::mbstate_t>;
    const Facet& facet = std::use_facet<Facet>(std::locale::classic());
    std::u32string wide(text.size(), U'\0');
    std::mbstate_t state{};
    const char* next = nullptr;
    char32_t* wideNext = nullptr;
    return facet.in(state, text.data(), text.data() + text.size(), next, &wide[0],
                    &wide[0] + wide.size(), wideNext) == Facet::ok &&
           next == text.data() + text.size();
}

pugi::xml_node products(const pugi::xml_document& doc);

// The UTF-8 `text` split into its characters, each as its UTF-8 bytes.
std::vector<std::string> utf8Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

// `text` in NFC, by utf8proc; nothing when it is not valid UTF-8 (utf8proc refuses
// the encoded surrogates that the standard library's facet lets through).
std::optional<std::string> nfc(const std::string& text) {
    if (!validUtf8(text)) {
        return std::nullopt;
    }
    utf8proc_uint8_t* normalized =
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()));
    if (normalized == nullptr) {
        return std::nullopt;
    }
    std::string result(reinterpret_cast<const char*>(normalized));
    std::free(normalized);
    return result;
}

// `reading` without its leading U+FEFF and trailing carriage returns.
std::string withoutNoise(std::string reading) {
    while (reading.rfind("\xEF\xBB\xBF", 0) == 0) {
        reading.erase(0, 3);
    }
    while (!reading.empty() && reading.back() == '\r') {
        reading.pop_back();
    }
    return reading;
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The readings of the lines as characters, in NFC, without the noise of joined
// files: a line beyond ASCII, or one that ends in a carriage return, read as UTF-8
// where it is valid, in the declared 8-bit set, and in ISO-8859-1 (Linux has no ANSI
// or OEM code page; a file converted from ISO-8859-1 has that set). `declared` is
// the 8-bit set a rewrite's declaration names, or empty.
std::unordered_set<std::string> readingsOf(const std::unordered_set<std::string>& lines,
                                           std::string_view declared) {
    const std::optional<Charset> charset = declared.empty() ? std::nullopt : charsetNamed(declared);
    std::vector<const char*> sets = {"ISO-8859-1"};
    if (charset) {
        sets.push_back(charset->iconvName);
    }
    std::unordered_set<std::string> readings;
    for (const std::string& line : lines) {
        if (isAscii(line) && line.back() != '\r') {
            continue;
        }
        std::vector<std::string> read = {line};
        for (const char* set : sets) {
            const std::optional<std::string> reading = sameText(line, set, "UTF-8");
            if (reading) {
                read.push_back(*reading);
            }
        }
        for (const std::string& reading : read) {
            const std::optional<std::string> normal = nfc(reading);
            if (normal && !withoutNoise(*normal).empty()) {
                readings.insert(withoutNoise(*normal));
            }
        }
    }
    return readings;
}

// The characters of each product's symbol as a reader sees them, in NFC, by
// position; nothing for a symbol without. A file that keeps its 8-bit declaration
// is read again with every byte beyond ASCII taken in the declared set, and a byte
// that the set lacks (each one in a set the table does not know) made 0xFF, which no
// character is; any other file is the characters the library read.
std::vector<std::optional<std::string>> symbolCharacters(std::string_view stock,
                                                         const pugi::xml_document& original,
                                                         std::string_view declared) {
    pugi::xml_document read;
    const pugi::xml_document* doc = &original;
    if (!declared.empty()) {
        const std::optional<Charset> charset = charsetNamed(declared);
        std::string characters[256];
        for (int byte = 0x80; byte < 0x100; ++byte) {
            const std::optional<std::string> character =
                charset
                    ? sameText(std::string(1, static_cast<char>(byte)), charset->iconvName, "UTF-8")
                    : std::nullopt;
            characters[byte] =
                character && utf8Characters(*character).size() == 1 ? *character : "\xFF";
        }
        std::string text;
        for (const char c : stock) {
            const auto byte = static_cast<unsigned char>(c);
            text += byte < 0x80 ? std::string(1, c) : characters[byte];
        }
        read.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        doc = &read;
    }
    std::vector<std::optional<std::string>> symbols;
    for (pugi::xml_node node = products(*doc).first_child(); node; node = node.next_sibling()) {
        const std::string symbol = node.child_value("symbol");
        symbols.push_back(symbol.find('\xFF') == std::string::npos ? nfc(symbol) : std::nullopt);
    }
    return symbols;
}

// The character set that a rewrite's kept declaration names, or empty when the
// library wrote its own, which names none.
std::string declaredIn(const std::string& rewritten) {
    if (rewritten.rfind("<?xml version=\"1.0\"?>\n", 0) == 0) {
        return std::string();
    }
    pugi::xml_document declaration;
    const std::string head = rewritten.substr(0, rewritten.find('\n')) + "<x/>";
    declaration.load_buffer(head.data(), head.size(), pugi::parse_default | pugi::parse_declaration,
                            pugi::encoding_utf8);
    return declaration.first_child().attribute("encoding").value();
}

// Whether `bytes` decode in the character set named `charset`, UTF-8 when it is
// empty; nothing when iconv does not know the name.
std::optional<bool> decodesIn(const std::string& bytes, const std::string& charset) {
    if (charset.empty()) {
        return validUtf8(bytes);
    }
    const iconv_t descriptor = iconv_open("UTF-8", charset.c_str());
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    iconv_close(descriptor);
    return iconvConvert(bytes, charset.c_str(), "UTF-8").has_value();
}

// A rewritten file decodes in the encoding that its declaration names whenever the
// stock file decoded in the encoding it was read in: the library converted UTF-16,
// UTF-32 and Latin-1, which always decode once loaded, and took any other file
// byte for byte, in the character set that the rewrite's declaration still names.
void checkDecodesAsDeclared(std::string_view stock, const pugi::xml_parse_result& loaded,
                            const std::string& rewritten) {
    const std::string charset = declaredIn(rewritten);
    const std::optional<bool> stockDecodes =
        loaded.encoding == pugi::encoding_utf8 ? decodesIn(std::string(stock), charset) : true;
    if (stockDecodes == true) {
        check(decodesIn(rewritten, charset) != false,
              "the rewritten file decodes in the encoding it declares");
    }
}

std::string printed(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

struct CdataFinder : pugi::xml_tree_walker {
    std::vector<pugi::xml_node> found;
    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_cdata) {
            found.push_back(node);
        }
        return true;
    }
};

// A product node as a reader sees it, with every CDATA section made plain text.
std::string printedAsRead(const pugi::xml_node& node) {
    pugi::xml_document copy;
    copy.append_copy(node);
    CdataFinder finder;
    copy.traverse(finder);
    for (pugi::xml_node cdata : finder.found) {
        cdata.parent().insert_child_before(pugi::node_pcdata, cdata).set_value(cdata.value());
        cdata.parent().remove_child(cdata);
    }
    return printed(copy.first_child());
}

pugi::xml_node products(const pugi::xml_document& doc) {
    return doc.child("products").child("product_list");
}

// The positions among the product nodes of those whose symbol is a line, or whose
// characters (`characters`, by position) are a reading of one.
std::vector<std::size_t> listedPositions(const pugi::xml_document& doc,
                                         const std::unordered_set<std::string>& lines,
                                         const std::vector<std::optional<std::string>>& characters,
                                         const std::unordered_set<std::string>& readings) {
    std::vector<std::size_t> positions;
    std::size_t position = 0;
    for (pugi::xml_node node = products(doc).first_child(); node; node = node.next_sibling()) {
        if (lines.count(node.child_value("symbol")) != 0 ||
            (position < characters.size() && characters[position] &&
             readings.count(*characters[position]) != 0)) {
            positions.push_back(position);
        }
        ++position;
    }
    return positions;
}

std::vector<std::string> allProducts(const pugi::xml_document& doc) {
    std::vector<std::string> nodes;
    for (pugi::xml_node node = products(doc).first_child(); node; node = node.next_sibling()) {
        nodes.push_back(printedAsRead(node));
    }
    return nodes;
}

std::vector<std::string> productsAt(const pugi::xml_document& doc,
                                    const std::vector<std::size_t>& positions) {
    const std::vector<std::string> nodes = allProducts(doc);
    std::vector<std::string> chosen;
    for (const std::size_t position : positions) {
        chosen.push_back(nodes[position]);
    }
    return chosen;
}

// The rewrite keeps a declaration only for an 8-bit character set other than
// Latin-1; the library's own names no encoding.
bool declaresEncoding(std::string_view rewritten) {
    constexpr std::string_view declared = "<?xml version=\"1.0\" encoding=";
    return rewritten.substr(0, declared.size()) == declared;
}

// Both files read with every byte taken for a character of its own.
void checkBytesReadTheSame(std::string_view stock, std::string_view rewritten,
                           const std::vector<std::size_t>& kept) {
    pugi::xml_document original;
    original.load_buffer(stock.data(), stock.size(), pugi::parse_default, pugi::encoding_latin1);
    pugi::xml_document after;
    after.load_buffer(rewritten.data(), rewritten.size(), pugi::parse_default,
                      pugi::encoding_latin1);
    check(allProducts(after) == productsAt(original, kept),
          "the listed products read the same in an 8-bit character set");
}

// Whether the library's conversion of `stock`, UTF-16 or UTF-32 as it was loaded,
// to UTF-8 would lose a code unit: the standard library's conversion refuses a lone
// surrogate, and no character lies beyond U+10FFFF or among the surrogates.
bool conversionLosesUnits(std::string_view stock, pugi::xml_encoding encoding) {
    if (encoding == pugi::encoding_utf16_le || encoding == pugi::encoding_utf16_be) {
        return !utf16ToUtf8(stock.substr(0, stock.size() - stock.size() % 2),
                            encoding == pugi::encoding_utf16_be);
    }
    if (encoding != pugi::encoding_utf32_le && encoding != pugi::encoding_utf32_be) {
        return false;
    }
    for (std::size_t at = 0; at + 4 <= stock.size(); at += 4) {
        std::uint32_t unit = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t byte = encoding == pugi::encoding_utf32_be ? at + i : at + 3 - i;
            unit = unit << 8 | static_cast<unsigned char>(stock[byte]);
        }
        if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF)) {
            return true;
        }
    }
    return false;
}

// The stock file's bytes read as code units of every width and byte order: the scan
// the tool runs (its quick pass, units of a fixed width) finds what the one that
// follows every tag and decodes each unit on its own finds.
void checkScansAgree(std::string_view stock) {
    for (const pugi::xml_encoding encoding :
         {pugi::encoding_utf8, pugi::encoding_utf16_le, pugi::encoding_utf16_be,
          pugi::encoding_utf32_le, pugi::encoding_utf32_be}) {
        check(scanStockBytes(stock, encoding) == scanStockBytesUnitByUnit(stock, encoding),
              "the byte scan finds the same read unit by unit");
    }
}

// Whether the rewrite of `stock`, loaded by the library as `loaded`, must be refused.
bool mustRefuse(std::string_view stock, const pugi::xml_parse_result& loaded) {
    const ByteScan scan = scanStockBytes(stock, loaded.encoding);
    const bool declaredEntity = scan.doctypeBegin != ByteScan::none && scan.refersToEntity;
    const std::string kept = declarationToKeep(stock);
    const bool lostDeclaration =
        loaded.encoding == pugi::encoding_utf8 && losesDeclaredEncoding(stock, kept, scan);
    return scan.hidesContentAfterNul || scan.refersToNoCharacter || declaredEntity ||
           lostDeclaration || namesEscapeSequenceEncoding(kept);
}

// The value of the first document type declaration among the top-level nodes, as the
// library reads it; nothing when there is none.
std::optional<std::string> doctypeOf(std::string_view bytes) {
    pugi::xml_document doc;
    doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype,
                    loadingEncoding(bytes));
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype) {
            return std::string(node.value());
        }
    }
    return std::nullopt;
}

bool isNameByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) != 0 || c == '_' || c == ':' || c == '-' || c == '.' || byte >= 0x80;
}

// The references to entities other than the predefined ones in `value`, as written:
// "&", a name, ";".
void collectEntityReferences(std::string_view value, std::vector<std::string>& found) {
    for (std::size_t at = value.find('&'); at != std::string_view::npos;
         at = value.find('&', at + 1)) {
        std::size_t end = at + 1;
        while (end < value.size() && isNameByte(value[end])) {
            ++end;
        }
        if (end == value.size() || value[end] != ';' || end == at + 1) {
            continue;
        }
        const std::string_view name = value.substr(at + 1, end - at - 1);
        if (name != "lt" && name != "gt" && name != "amp" && name != "apos" && name != "quot") {
            found.emplace_back(name);
        }
    }
}

struct EntityReferenceFinder : pugi::xml_tree_walker {
    std::vector<std::string> found;
    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_pcdata) {
            collectEntityReferences(node.value(), found);
        }
        for (const pugi::xml_attribute attribute : node.attributes()) {
            collectEntityReferences(attribute.value(), found);
        }
        return true;
    }
};

// The entity references in the product nodes at `positions`, read with no reference
// decoded.
std::vector<std::string> entityReferencesAt(std::string_view bytes,
                                            const std::vector<std::size_t>& positions) {
    pugi::xml_document doc;
    doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default & ~pugi::parse_escapes,
                    loadingEncoding(bytes));
    std::vector<pugi::xml_node> nodes;
    for (pugi::xml_node node = products(doc).first_child(); node; node = node.next_sibling()) {
        nodes.push_back(node);
    }
    EntityReferenceFinder finder;
    for (const std::size_t position : positions) {
        if (position < nodes.size()) {
            finder.found.emplace_back("product");
            collectEntityReferences(nodes[position].value(), finder.found);
            nodes[position].traverse(finder);
        }
    }
    return finder.found;
}

void checkNoTemporaryFile(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        check(name == STOCK_TRIM_STOCK_NAME || name == STOCK_TRIM_LIST_NAME,
              "temporary file left behind");
    }
}

fs::path scratch;
fs::path folder;

// The tool's paths are relative; libFuzzer's own (inputs, artifacts) may be too.
// So the working directory is the scratch folder only while the tool runs.
bool runToolInScratch() {
    const fs::path before = fs::current_path();
    fs::current_path(scratch);
    const bool listRead = trimStockFile();
    fs::current_path(before);
    return listRead;
}

// Runs the tool on `stock` (and the list, if there is one) and checks what it left.
// Returns the rewritten stock file, or nothing when the file was left as it was.
std::optional<std::string> checkRun(std::string_view stock,
                                    const std::optional<std::string>& list) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path stockPath = folder / STOCK_TRIM_STOCK_NAME;
    writeFile(stockPath, stock);
    if (list) {
        writeFile(folder / STOCK_TRIM_LIST_NAME, *list);
    }

    const bool listRead = runToolInScratch();
    const std::optional<std::unordered_set<std::string>> listed =
        list ? listedSymbols(*list) : std::nullopt;
    check(listRead == listed.has_value(), "the symbol list was read exactly when it was readable");
    const std::string after = readFile(stockPath);
    checkNoTemporaryFile(folder);

    pugi::xml_document original;
    const pugi::xml_parse_result loaded = original.load_buffer(
        stock.data(), stock.size(), pugi::parse_default, loadingEncoding(stock));
    // A file whose content the library would cut short at a NUL is not loaded whole.
    // A document without /products/product_list is no stock file, and one whose
    // conversion to UTF-8 would lose units is not read either.
    if (!listRead || !loaded || !products(original) ||
        conversionLosesUnits(stock, loaded.encoding) || mustRefuse(stock, loaded)) {
        check(after == stock, "a stock file that was not rewritten is unchanged");
        return std::nullopt;
    }

    pugi::xml_document rewritten;
    check(
        rewritten.load_buffer(after.data(), after.size(), pugi::parse_default, pugi::encoding_auto),
        "the rewritten stock file loads");
    checkDecodesAsDeclared(stock, loaded, after);
    const std::string declared = declaredIn(after);
    const std::vector<std::optional<std::string>> characters =
        symbolCharacters(stock, original, declared);
    check(characters.size() == allProducts(original).size(),
          "the file read in its declared set has the same products");
    const std::vector<std::size_t> kept =
        listedPositions(original, *listed, characters, readingsOf(*listed, declared));
    check(allProducts(rewritten) == productsAt(original, kept),
          "exactly the listed products are left, in their order");
    if (declaresEncoding(after)) {
        checkBytesReadTheSame(stock, after, kept);
    }
    const std::optional<std::string> doctype = doctypeOf(stock);
    check(doctypeOf(after) == doctype, "the document type declaration comes back as it stood");
    if (doctype) {
        std::vector<std::size_t> left(kept.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = i;
        }
        check(entityReferencesAt(after, left) == entityReferencesAt(stock, kept),
              "entity references read the same as written");
    }
    return after;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // tmpfs where there is one: every run flushes its file to disk.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string work = (base / "stock-trim-fuzz-XXXXXX").string();
    if (mkdtemp(&work[0]) == nullptr) {
        std::abort();
    }
    scratch = work;
    folder = scratch / STOCK_TRIM_FOLDER;
    fs::create_directories(folder);
    static std::ofstream discard;
    std::cout.rdbuf(discard.rdbuf());
    std::cerr.rdbuf(discard.rdbuf());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find(separator);
    const std::string_view stock = input.substr(0, cut);
    const bool hasList = cut != std::string_view::npos;
    const std::optional<std::string> list =
        hasList ? std::optional<std::string>(input.substr(cut + separator.size())) : std::nullopt;
    checkScansAgree(stock);

    const std::optional<std::string> first = checkRun(stock, list);
    if (!first) {
        return 0;
    }
    const std::optional<std::string> second = checkRun(*first, list);
    check(second.has_value(), "a rewritten file is rewritten again");
    check(*second == *first, "a second run changes nothing");
    return 0;
}
