#include "stockFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "atomicFile.h"
#include "nullScan.h"

const char stockFilePath[] = "C:/Users/Administrator/Desktop/xml/stany_quelso.xml";

namespace {

// An XML declaration longer than this is not looked for.
constexpr std::size_t headSize = 4096;

pugi::xml_node productList(const pugi::xml_document& doc) {
    return doc.child("products").child("product_list");
}

// Loads the stock file into `doc`, reporting a failure on standard output.
pugi::xml_parse_result loadStockFile(pugi::xml_document& doc) {
    // Only a regular file is handed to the library: it would wait forever on a pipe,
    // and take the size of a folder for the size of its content.
    std::error_code error;
    pugi::xml_parse_result result;
    if (std::filesystem::is_regular_file(stockFilePath, error)) {
        result = doc.load_file(stockFilePath, pugi::parse_default, pugi::encoding_auto);
    } else {
        result.status = pugi::status_file_not_found;
    }
    if (!result) {
        std::cout << "Cannot read xml file" << std::endl;
    }
    return result;
}

std::string readStockFileHead() {
    std::string head(headSize, '\0');
    std::FILE* in = std::fopen(stockFilePath, "rb");
    if (in == nullptr) {
        return std::string();
    }
    head.resize(std::fread(head.data(), 1, head.size(), in));
    std::fclose(in);
    return head;
}

bool isUtf8Name(std::string_view name) {
    constexpr std::string_view utf8 = "utf-8";
    if (name.size() != utf8.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != utf8[i]) {
            return false;
        }
    }
    return true;
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The declaration is written anew from its parsed form. The next run must take the
// file's bytes as they are, just as this run did; a declaration that the library
// would now read as Latin-1 (one written with a character reference, say) would
// have the bytes converted.
bool readsAsWritten(const pugi::xml_node& declaration) {
    std::ostringstream written;
    declaration.print(written, "", pugi::format_raw);
    const std::string text = written.str() + "<x/>";
    pugi::xml_document probe;
    const pugi::xml_parse_result result =
        probe.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    return result && result.encoding == pugi::encoding_utf8;
}

// The loaded document never holds the declaration, so a file whose bytes are not
// UTF-8 would lose the only word on its character set. Put the old one back.
void keepDeclaredEncoding(pugi::xml_document& doc, pugi::xml_encoding detected) {
    if (detected != pugi::encoding_utf8) {
        return;
    }
    pugi::xml_document declaration;
    if (declarationToKeep(readStockFileHead(), detected, declaration)) {
        doc.prepend_copy(declaration.first_child());
    }
}

void removeProducts(pugi::xml_node productIds, const IDSet& unneeded) {
    pugi::xml_node tool = productIds.first_child();
    while (tool) {
        // Taken before the removal, which leaves the sibling in place.
        const pugi::xml_node next = tool.next_sibling();
        if (containsID(unneeded, tool.child_value("symbol"))) {
            tool.parent().remove_child(tool);
        }
        tool = next;
    }
}

// The library writes a carriage return in text as it is, and every reader of the
// file, this tool included, would take it for a line end and read a line feed. It
// can only have come from a reference such as "&#13;" (the load turns every literal
// one into a line feed, and names and attribute values never hold one as written),
// so it is written back as that reference. This is the library's interface for
// output; it passes everything else on unchanged.
class CarriageReturnEscapingWriter : public pugi::xml_writer {
public:
    explicit CarriageReturnEscapingWriter(std::FILE* out) : out_(out) {}

    void write(const void* data, std::size_t size) override {
        const char* next = static_cast<const char*>(data);
        const char* const end = next + size;
        while (next < end) {
            const void* found = std::memchr(next, '\r', static_cast<std::size_t>(end - next));
            const char* stop = found == nullptr ? end : static_cast<const char*>(found);
            std::fwrite(next, 1, static_cast<std::size_t>(stop - next), out_);
            if (stop == end) {
                return;
            }
            std::fputs("&#13;", out_);
            next = stop + 1;
        }
    }

private:
    std::FILE* out_;
};

bool saveStockFile(const pugi::xml_document& doc) {
    return replaceFileAtomically(stockFilePath, [&doc](std::FILE* out) {
        CarriageReturnEscapingWriter writer(out);
        doc.save(writer, "\t", pugi::format_default, pugi::encoding_auto);
    });
}

}  // namespace

void readAllIDs(IDList& allIDs) {
    pugi::xml_document doc;
    // After a parse error the document holds what came before it; that is read too.
    loadStockFile(doc);
    for (pugi::xml_node tool = productList(doc).first_child(); tool; tool = tool.next_sibling()) {
        allIDs.emplace_back(tool.child_value("symbol"));
    }
}

void removeUnneededProducts(const IDList& unneededIDs) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = loadStockFile(doc);
    if (!result) {
        // Saving now would replace the file with the part that could be read.
        return;
    }
    if (fileHidesContentAfterNull(stockFilePath, result.encoding)) {
        // The document lacks what stood after a NUL; saving it would lose that.
        std::cout << "Cannot read xml file" << std::endl;
        return;
    }
    removeProducts(productList(doc), makeIDSet(unneededIDs));
    keepDeclaredEncoding(doc, result.encoding);
    if (!saveStockFile(doc)) {
        std::cout << "Cannot write xml file" << std::endl;
    }
}

bool declarationToKeep(std::string_view head, pugi::xml_encoding detected,
                       pugi::xml_document& declaration) {
    constexpr std::string_view start = "<?xml";
    constexpr std::string_view end = "?>";
    if (detected != pugi::encoding_utf8 || head.substr(0, start.size()) != start ||
        head.size() <= start.size() || !isXmlSpace(head[start.size()])) {
        return false;
    }
    const std::size_t endAt = head.find(end);
    if (endAt == std::string_view::npos) {
        return false;
    }
    // An element after it makes a whole document for the library to parse.
    const std::string text = std::string(head.substr(0, endAt + end.size())) + "<x/>";
    if (!declaration.load_buffer(text.data(), text.size(),
                                 pugi::parse_default | pugi::parse_declaration,
                                 pugi::encoding_utf8)) {
        return false;
    }
    const pugi::xml_node node = declaration.first_child();
    if (node.type() != pugi::node_declaration) {
        return false;
    }
    const std::string_view encoding = node.attribute("encoding").value();
    if (encoding.empty() || isUtf8Name(encoding)) {
        return false;
    }
    return readsAsWritten(node);
}
