#include "stockFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "atomicFile.h"
#include "byteScan.h"
#include "declaration.h"
#include "eightBit.h"
#include "fileRead.h"
#include "fileRoom.h"
#include "idSet.h"
#include "wideUnits.h"
#include "xmlOutput.h"

const char stockFilePath[] = "C:/Users/Administrator/Desktop/xml/stany_quelso.xml";

namespace {

// Memory from the library's allocator, so that a document can take it over.
using LibraryBuffer = std::unique_ptr<char, pugi::deallocation_function>;

LibraryBuffer allocateBuffer(std::size_t size) {
    // Never zero bytes: an allocator may return no memory for that.
    return LibraryBuffer(
        static_cast<char*>(pugi::get_memory_allocation_function()(std::max<std::size_t>(size, 1))),
        pugi::get_memory_deallocation_function());
}

// The stock file as one read of it found it, and how it was loaded.
struct StockLoad {
    pugi::xml_parse_result result;
    // The file's bytes 0x80-0xFF were escaped for the library (see eightBit.h).
    bool escapedBytes = false;
    // The declaration a rewrite must keep, or empty.
    std::string declaration;
    // The document type declaration a rewrite writes back, as it will be written
    // (only when the bytes were scanned), or empty.
    std::string doctype;
    ByteScan scan;
    // The file holds a declaration that a rewrite would lose (scanned files only).
    bool losesDeclaration = false;
};

// Reads the whole stock file into `bytes`, failing as the library's own file
// loading does. Only a regular file is read: the library would wait forever on a
// pipe, and take the size of a folder for the size of its content.
pugi::xml_parse_status readStockFile(LibraryBuffer& bytes, std::size_t& size) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(stockFilePath, error)) {
        return pugi::status_file_not_found;
    }
    const std::uintmax_t fileSize = std::filesystem::file_size(stockFilePath, error);
    if (error) {
        return pugi::status_io_error;
    }
    if (fileSize > SIZE_MAX - 1) {
        return pugi::status_out_of_memory;
    }
    size = static_cast<std::size_t>(fileSize);
    std::FILE* in = openForReading(stockFilePath);
    if (in == nullptr) {
        return pugi::status_file_not_found;
    }
    bytes = allocateBuffer(size);
    const std::size_t got = bytes ? std::fread(bytes.get(), 1, size, in) : 0;
    std::fclose(in);
    if (!bytes) {
        return pugi::status_out_of_memory;
    }
    return got == size ? pugi::status_ok : pugi::status_io_error;
}

// A copy of `bytes` with every byte 0x80-0xFF escaped; `size` becomes its size.
LibraryBuffer escapedCopy(std::string_view bytes, std::size_t& size) {
    size = escapedSize(bytes);
    LibraryBuffer escaped = allocateBuffer(size);
    if (escaped) {
        escapeBytes(bytes, escaped.get());
    }
    return escaped;
}

pugi::xml_node productList(const pugi::xml_document& doc) {
    return doc.child("products").child("product_list");
}

// What a load is for: reading the symbols takes the document as it is; a rewrite
// must also know what in the file's bytes it could lose.
enum class LoadFor { readingSymbols, rewriting };

// Loads the stock file into `doc` from one read of it, reporting a failure on
// standard output. Both operations load through here, so that they read the same
// symbols.
StockLoad loadStockFile(pugi::xml_document& doc, LoadFor purpose) {
    StockLoad load;
    LibraryBuffer bytes(nullptr, pugi::get_memory_deallocation_function());
    std::size_t size = 0;
    load.result.status = readStockFile(bytes, size);
    const std::string_view view(bytes.get(), size);
    const pugi::xml_encoding units = load.result ? codeUnitEncoding(view) : pugi::encoding_auto;
    // The library drops a lone UTF-16 surrogate without a word, and writes a UTF-32
    // value beyond Unicode as bytes that are no UTF-8: such a file is no more
    // readable than one that is not well-formed.
    if (load.result && losesUnitsInUtf8(view, units)) {
        load.result.status = pugi::status_bad_pcdata;
    }
    if (load.result) {
        load.declaration = declarationToKeep(view);
        if (purpose == LoadFor::rewriting) {
            load.scan = scanStockBytes(view, units);
            load.doctype = doctypeUnits(view, load.scan, units);
            load.losesDeclaration = losesDeclaredEncoding(view, load.declaration, load.scan);
        }
        // A kept declaration names an 8-bit character set that the library does not
        // convert from, so the bytes beyond ASCII are its own and must come back so.
        load.escapedBytes = !load.declaration.empty();
        if (load.escapedBytes) {
            bytes = escapedCopy(view, size);
        }
        if (bytes) {
            // The document takes the buffer over, as in the library's own file loading.
            load.result = doc.load_buffer_inplace_own(bytes.release(), size, pugi::parse_default,
                                                      pugi::encoding_auto);
        } else {
            load.result.status = pugi::status_out_of_memory;
        }
        // Only now is it known whether the library converted the file to UTF-8.
        load.doctype = asWrittenOut(load.doctype, load.result.encoding);
        load.losesDeclaration =
            load.losesDeclaration && load.result.encoding == pugi::encoding_utf8;
        // Without /products/product_list the document is no stock file: a JSON or CSV
        // export whose text holds a tag, a feed, a page or an export of another
        // layout. Nothing in it could be trimmed, and a rewrite would replace it with
        // the markup that the lenient library found in it.
        if (load.result && !productList(doc)) {
            load.result.status = pugi::status_no_document_element;
        }
    }
    if (!load.result) {
        std::cout << "Cannot read xml file" << std::endl;
    }
    return load;
}

// The symbol of a product node as the file's own bytes: the text of the document
// itself, or, when the load escaped the file's bytes, that text unescaped into
// `unescaped`. Every reader of a symbol goes through here.
std::string_view symbolOf(const pugi::xml_node& tool, const StockLoad& load,
                          std::string& unescaped) {
    const char* symbol = tool.child_value("symbol");
    if (!load.escapedBytes) {
        return symbol;
    }
    unescaped = unescapeBytes(symbol);
    return unescaped;
}

// The bytes from the node whose place in the buffer the document was parsed from is
// `start` to the one at `end`, its next sibling; -1 where the library cannot tell
// (`start` or `end` -1: no sibling, or a node the library does not place).
std::ptrdiff_t spanBetween(std::ptrdiff_t start, std::ptrdiff_t end) {
    return start >= 0 && end > start ? end - start : -1;
}

std::uintmax_t addCapped(std::uintmax_t left, std::uintmax_t right) {
    return left > UINTMAX_MAX - right ? UINTMAX_MAX : left + right;
}

std::uintmax_t timesCapped(std::uintmax_t left, std::uintmax_t right) {
    return right != 0 && left > UINTMAX_MAX / right ? UINTMAX_MAX : left * right;
}

// The level of `node` below the document element, which stands at level 0.
std::uintmax_t levelOf(pugi::xml_node node) {
    std::uintmax_t level = 0;
    for (pugi::xml_node at = node.parent(); at && at.parent(); at = at.parent()) {
        ++level;
    }
    return level;
}

// At most the tabs that a tab-indented save writes for the elements from `node`
// down, `node` standing at `level`: each element starts a line, and may end one, at
// its level. The children of `skip` are left out.
std::uintmax_t tabsAtMost(pugi::xml_node node, std::uintmax_t level, pugi::xml_node skip) {
    std::uintmax_t tabs = 0;
    pugi::xml_node at = node;
    for (;;) {
        if (at.type() == pugi::node_element) {
            tabs = addCapped(tabs, timesCapped(2, level));
        }
        if (at != skip && at.first_child()) {
            at = at.first_child();
            ++level;
            continue;
        }
        while (at != node && !at.next_sibling()) {
            at = at.parent();
            --level;
        }
        if (at == node) {
            return tabs;
        }
        at = at.next_sibling();
    }
}

// The same for a product at `level` that spans `span` bytes (spanBetween), from its
// span where that is known: every element below it takes at least two of those
// bytes ("<" and a name), so there are no more of them, and none lies more levels
// down, than half the span.
std::uintmax_t productTabsAtMost(pugi::xml_node tool, std::ptrdiff_t span, std::uintmax_t level) {
    if (span < 0) {
        return tabsAtMost(tool, level, pugi::xml_node());
    }
    const auto inside = static_cast<std::uintmax_t>(span) / 2;
    return addCapped(timesCapped(2, level),
                     timesCapped(timesCapped(2, inside), addCapped(level, inside)));
}

// At most the tabs that a tab-indented save writes for the elements of `doc` that
// are not inside a product of `productIds`, nor in `removed`.
std::uintmax_t tabsOutsideProducts(const pugi::xml_document& doc, pugi::xml_node productIds,
                                   pugi::xml_node removed) {
    std::uintmax_t tabs = 0;
    for (pugi::xml_node top = doc.first_child(); top; top = top.next_sibling()) {
        if (top != removed) {
            tabs = addCapped(tabs, tabsAtMost(top, 0, productIds));
        }
    }
    return tabs;
}

// Whether `symbol` occurs in `unneededIDs`. The products come in the order of the
// first load, and so, unless the file changed in between, do the entries of
// `unneededIDs`: the next of them (`cursor`) is compared first, and the set, which
// is right whatever the file holds now, answers every other case.
bool isUnneeded(std::string_view symbol, const IDList& unneededIDs, const IDSet& unneeded,
                std::size_t& cursor) {
    if (cursor < unneededIDs.size() && unneededIDs[cursor] == symbol) {
        ++cursor;
        return true;
    }
    return containsID(unneeded, symbol);
}

// Moves the products whose symbols occur in `unneededIDs` into `removed`, a child of
// the document that is never written; returns at most the tabs that a tab-indented
// save writes for the products left, or nothing when a product could not be moved.
//
// Moving a node only relinks it. Freeing it one by one, as the library's removal
// does, would take longer than the rest of this walk, and the library frees a
// subtree recursively, one stack frame per level, which a product nested deeply
// enough overflows. The moved products are freed with the document, page by page.
std::optional<std::uintmax_t> removeProducts(pugi::xml_node productIds, const IDList& unneededIDs,
                                             const StockLoad& load, pugi::xml_node removed) {
    const IDSetPtr unneeded = makeIDSet(unneededIDs);
    const std::uintmax_t level = levelOf(productIds) + 1;
    std::uintmax_t keptTabs = 0;
    std::size_t cursor = 0;
    std::string unescaped;
    pugi::xml_node tool = productIds.first_child();
    std::ptrdiff_t start = tool.offset_debug();
    while (tool) {
        // Taken before the move, which gives the node other siblings.
        const pugi::xml_node next = tool.next_sibling();
        const std::ptrdiff_t end = next.offset_debug();
        const std::ptrdiff_t span = spanBetween(start, end);
        if (isUnneeded(symbolOf(tool, load, unescaped), unneededIDs, *unneeded, cursor)) {
            if (!removed.append_move(tool)) {
                return std::nullopt;
            }
        } else {
            keptTabs = addCapped(keptTabs, productTabsAtMost(tool, span, level));
        }
        tool = next;
        start = end;
    }
    return keptTabs;
}

// Whether the rewrite of `doc` fits where the stock file is. A file that cannot fit
// is not begun: one with a product nested a million levels deep would be a terabyte
// of tabs, and the write would fill the disk first. Counting the tabs takes a walk
// over every node, which only a bound from the products' places that does not fit
// asks for.
bool fits(const pugi::xml_document& doc, pugi::xml_node productIds, pugi::xml_node removed,
          std::uintmax_t keptTabs) {
    const std::uintmax_t room = roomForFile(stockFilePath);
    return addCapped(keptTabs, tabsOutsideProducts(doc, productIds, removed)) <= room ||
           indentationSize(doc, removed) <= room;
}

// Whether a rewrite would change what the file says: it would lose what stood after
// a NUL, turn a reference to an entity that the document type declares into text
// ("&amp;eacute;"), write 8-bit bytes under a declaration that says UTF-8, or write
// the escape bytes of a character set that switches with them as references.
bool losesContent(const StockLoad& load) {
    const bool declaresEntities = load.scan.doctypeBegin != ByteScan::none;
    return load.scan.hidesContentAfterNul || (declaresEntities && load.scan.refersToEntity) ||
           load.losesDeclaration || namesEscapeSequenceEncoding(load.declaration);
}

bool saveStockFile(const pugi::xml_document& doc, const StockLoad& load, pugi::xml_node removed) {
    return replaceFileAtomically(stockFilePath, [&doc, &load, removed](std::FILE* out) {
        writeStockDocument(out, doc, load.declaration, load.doctype, load.escapedBytes, removed);
    });
}

}  // namespace

StockEncoding readAllIDs(IDList& allIDs) {
    pugi::xml_document doc;
    // After a parse error the document holds what came before it; that is read too.
    const StockLoad load = loadStockFile(doc, LoadFor::readingSymbols);
    std::string unescaped;
    for (pugi::xml_node tool = productList(doc).first_child(); tool; tool = tool.next_sibling()) {
        allIDs.push_back(symbolOf(tool, load, unescaped));
    }
    return stockEncodingOf(load.declaration, load.result.encoding == pugi::encoding_latin1);
}

void removeUnneededProducts(const IDList& unneededIDs) {
    pugi::xml_document doc;
    const StockLoad load = loadStockFile(doc, LoadFor::rewriting);
    if (!load.result) {
        // Saving now would replace the file with the part that could be read.
        return;
    }
    if (losesContent(load)) {
        std::cout << "Cannot read xml file" << std::endl;
        return;
    }
    const pugi::xml_node productIds = productList(doc);
    // The library reports memory running out by a null node; so does a failed move.
    const pugi::xml_node removed = doc.append_child(pugi::node_element);
    const std::optional<std::uintmax_t> keptTabs =
        removed ? removeProducts(productIds, unneededIDs, load, removed) : std::nullopt;
    if (!keptTabs || (load.scan.refersToWhitespace && !keepWhitespaceText(doc, removed))) {
        std::cout << "Cannot write xml file" << std::endl;
        return;
    }
    if (!fits(doc, productIds, removed, *keptTabs) || !saveStockFile(doc, load, removed)) {
        std::cout << "Cannot write xml file" << std::endl;
    }
}
