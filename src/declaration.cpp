// Finding and parsing the XML declaration of a stock file.

#include "declaration.h"

#include <algorithm>
#include <sstream>

#include "codeUnits.h"
#include "textBasics.h"

namespace {

// Whether `text` starts with `lowerPrefix`, ASCII letter case ignored.
bool startsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (lowerAscii(text[i]) != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

// UTF-8 by either of the names IANA's character-sets registry gives it.
bool isUtf8Name(std::string_view name) {
    for (const std::string_view utf8 : {"utf-8", "csutf8"}) {
        if (name.size() == utf8.size() && startsWithIgnoringCase(name, utf8)) {
            return true;
        }
    }
    return false;
}

// Whether the library takes the bytes of a file that starts with `declaration`, as
// written, as they are, and not as Latin-1.
bool readsAsWritten(const std::string& declaration) {
    const std::string text = declaration + "<x/>";
    pugi::xml_document probe;
    const pugi::xml_parse_result result =
        probe.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    return result && result.encoding == pugi::encoding_utf8;
}

std::string written(const pugi::xml_node& declaration) {
    std::ostringstream out;
    declaration.print(out, "", pugi::format_raw);
    return out.str();
}

// Parses the declaration at the start of `bytes` into `declaration`; returns its
// node, or a null one when `bytes` start with none.
pugi::xml_node parsedDeclaration(pugi::xml_document& declaration, std::string_view bytes) {
    constexpr std::string_view start = "<?xml";
    constexpr std::string_view end = "?>";
    if (bytes.substr(0, start.size()) != start || bytes.size() <= start.size() ||
        !isXmlSpace(bytes[start.size()])) {
        return pugi::xml_node();
    }
    const std::size_t endAt = bytes.find(end);
    if (endAt == std::string_view::npos) {
        return pugi::xml_node();
    }
    // An element after it makes a whole document for the library to parse, byte for
    // byte: whether the library would read the file's bytes so is for the caller.
    const std::string text = std::string(bytes.substr(0, endAt + end.size())) + "<x/>";
    if (!declaration.load_buffer(text.data(), text.size(),
                                 pugi::parse_default | pugi::parse_declaration,
                                 pugi::encoding_utf8)) {
        return pugi::xml_node();
    }
    const pugi::xml_node node = declaration.first_child();
    return node.type() == pugi::node_declaration ? node : pugi::xml_node();
}

bool namesOtherEncoding(const pugi::xml_node& declaration) {
    const std::string_view encoding = declaration.attribute("encoding").value();
    return !encoding.empty() && !isUtf8Name(encoding);
}

// Whether the library takes `bytes` byte for byte, not in units of two or four.
bool readByteForByte(std::string_view bytes) {
    return codeUnitSize(codeUnitEncoding(bytes)) == 1;
}

// Where the declaration to look at stands: at the start, or after stray text when
// the library takes the file byte for byte, the file has no byte-order mark and
// that text no NUL (which the library would take for UTF-16 or UTF-32, or for the
// end of the file).
std::size_t declarationStart(std::string_view bytes) {
    const std::size_t at = bytes.find('<');
    if (at == std::string_view::npos ||
        bytes.substr(0, utf8ByteOrderMark.size()) == utf8ByteOrderMark ||
        bytes.substr(0, at).find('\0') != std::string_view::npos || !readByteForByte(bytes)) {
        return 0;
    }
    return at;
}

// A declaration written so is ASCII: its version, encoding name and standalone value
// can hold nothing else. One whose values hold more (raw bytes, a reference that the
// library decoded into UTF-8) is no declaration that a reader takes, and its parsed
// form would put UTF-8 into a file of another set.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool declaresOtherEncodingBeyondAsciiAt(std::string_view bytes, std::size_t at) {
    pugi::xml_document declaration;
    const pugi::xml_node node = parsedDeclaration(declaration, bytes.substr(at));
    return namesOtherEncoding(node) && !isAscii(written(node));
}

bool declaresOtherEncodingAt(std::string_view bytes, std::size_t at) {
    pugi::xml_document declaration;
    return at != ByteScan::none &&
           namesOtherEncoding(parsedDeclaration(declaration, bytes.substr(at)));
}

}  // namespace

std::string declarationToKeep(std::string_view bytes) {
    // Bytes that look like an 8-bit declaration after a UTF-16 byte-order mark are
    // not one: the library reads the file in UTF-16.
    if (!readByteForByte(bytes)) {
        return std::string();
    }
    pugi::xml_document declaration;
    const pugi::xml_node node =
        parsedDeclaration(declaration, bytes.substr(declarationStart(bytes)));
    if (!namesOtherEncoding(node)) {
        return std::string();
    }
    // The declaration is written anew from its parsed form. The next run must take
    // the file's bytes as they are, just as this run did; a declaration that the
    // library would now read as Latin-1 (one written with a character reference,
    // say) would have the bytes converted.
    // A declaration written so is ASCII: its version, encoding name and standalone
    // value can hold nothing else. One whose values hold more (raw bytes, a reference
    // that the library decoded into UTF-8) is no declaration a reader takes, and its
    // parsed form would put UTF-8 into a file of another set: it is not kept, and the
    // rewrite is refused as for any 8-bit declaration it cannot keep.
    std::string kept = written(node);
    return isAscii(kept) && readsAsWritten(kept) ? kept : std::string();
}

pugi::xml_encoding loadingEncoding(std::string_view bytes) {
    const std::size_t start = declarationStart(bytes);
    const std::size_t end = bytes.find("?>", start);
    if (start == 0 || end == std::string_view::npos) {
        return pugi::encoding_auto;
    }
    // The library's own detection, on the declaration as it would stand at the start.
    const std::string head = std::string(bytes.substr(start, end + 2 - start)) + "<x/>";
    pugi::xml_document probe;
    const pugi::xml_encoding detected =
        probe.load_buffer(head.data(), head.size(), pugi::parse_default, pugi::encoding_auto)
            .encoding;
    return detected == pugi::encoding_latin1 ? pugi::encoding_latin1 : pugi::encoding_auto;
}

bool losesDeclaredEncoding(std::string_view bytes, const std::string& kept, const ByteScan& scan) {
    if (declaresOtherEncodingAt(bytes, scan.laterDeclaration)) {
        return true;
    }
    const std::size_t start = declarationStart(bytes);
    return kept.empty() && ((start > 0 && declaresOtherEncodingAt(bytes, start)) ||
                            declaresOtherEncodingBeyondAsciiAt(bytes, start));
}

bool namesEscapeSequenceEncoding(const std::string& declaration) {
    pugi::xml_document parsed;
    const std::string_view encoding =
        parsedDeclaration(parsed, declaration).attribute("encoding").value();
    // ISO-2022-JP, -JP-2, -KR, -CN, -CN-EXT and the registry's aliases of each
    // (csISO2022JP, ...), and the later ones that converters know (ISO-2022-JP-3, ...).
    return startsWithIgnoringCase(encoding, "iso-2022") ||
           startsWithIgnoringCase(encoding, "csiso2022");
}
