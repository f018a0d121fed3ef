// The stock file's two operations, the removal walk and the save.

#include "stockFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "atomicFile.h"
#include "fileRoom.h"
#include "messages.h"
#include "rewriteRefusal.h"
#include "rewriteSize.h"
#include "stockFileWriter.h"
#include "stockLoad.h"
#include "symbolSet.h"
#include "whitespaceText.h"

namespace {

// Whether a symbol is that of a product the selection marked. Unless the file
// changed since the first load, product `index` has the symbol that the first load
// read at that place, whose mark answers for it: the mark belongs to the symbol,
// whatever product bears it. Every other case asks a set of the marked symbols,
// made at the first of them. With no symbol marked no product can leave, whatever
// the file holds now, and the products' symbols need not be read at all.
class UnneededSymbols {
public:
    UnneededSymbols(const IDList& firstSymbols, const std::vector<bool>& unneeded)
        : firstSymbols_(firstSymbols),
          unneeded_(unneeded),
          anyMarked_(std::find(unneeded.begin(), unneeded.end(), true) != unneeded.end()) {}

    bool anyMarked() const {
        return anyMarked_;
    }

    bool contains(std::size_t index, std::string_view symbol) {
        if (index < firstSymbols_.size() && sameSymbol(firstSymbols_[index], symbol)) {
            return unneeded_[index];
        }
        if (!set_) {
            appendMarked(firstSymbols_, unneeded_, marked_);
            set_ = makeSymbolSet(marked_);
        }
        return containsSymbol(*set_, symbol);
    }

private:
    const IDList& firstSymbols_;
    const std::vector<bool>& unneeded_;
    const bool anyMarked_;
    IDList marked_;
    SymbolSetPtr set_;
};

// Moves the products whose symbols are unneeded into `removed`, a child of the
// document that is never written; returns at most the tabs that a tab-indented
// save writes for the products left, or nothing when a product could not be moved.
//
// Moving a node only relinks it. Freeing it one by one, as the library's removal
// does, would take longer than the rest of this walk, and the library frees a
// subtree recursively, one stack frame per level, which a product nested deeply
// enough overflows. The moved products are freed with the document, page by page.
std::optional<std::uintmax_t> removeProducts(pugi::xml_node productIds, UnneededSymbols& unneeded,
                                             const StockLoad& load, pugi::xml_node removed) {
    const std::uintmax_t level = levelOf(productIds) + 1;
    std::uintmax_t keptTabs = 0;
    std::size_t index = 0;
    std::string unescaped;
    // Taken before any product moves.
    const ChildPlaces places = childPlacesOf(productIds);
    pugi::xml_node product = productIds.first_child();
    std::ptrdiff_t start = placeOf(product, places);
    while (product) {
        // Taken before the move, which gives the node other siblings.
        const pugi::xml_node next = product.next_sibling();
        const std::ptrdiff_t end = placeOf(next, places);
        const std::ptrdiff_t span = spanBetween(start, end);
        if (unneeded.anyMarked() && unneeded.contains(index, symbolOf(product, load, unescaped))) {
            if (!removed.append_move(product)) {
                return std::nullopt;
            }
        } else {
            keptTabs = addCapped(keptTabs, productTabsAtMost(product, span, level));
        }
        product = next;
        start = end;
        ++index;
    }
    return keptTabs;
}

bool saveStockFile(const pugi::xml_document& doc, const StockLoad& load, pugi::xml_node removed) {
    return replaceFileAtomically(stockFilePath, [&doc, &load, removed](std::FILE* out) {
        writeStockDocument(out, doc, load.declaration, load.doctype, load.escapedBytes, removed,
                           load.scan.refersToCarriageReturn);
    });
}

}  // namespace

StockEncoding readAllIDs(IDList& allIDs) {
    pugi::xml_document doc;
    // After a parse error the document holds what came before it; that is read too.
    const StockLoad load = loadStockFile(doc, LoadFor::readingSymbols);
    StockEncoding encoding =
        stockEncodingOf(load.declaration, load.result.encoding == pugi::encoding_latin1);
    std::string unescaped;
    const pugi::xml_node first = productList(doc).first_child();
    if (!load.escapedBytes) {
        for (pugi::xml_node product = first; product; product = product.next_sibling()) {
            allIDs.push_back(symbolOf(product, load, unescaped));
        }
        return encoding;
    }
    // An 8-bit file's symbols are noted by what they are made of, for their characters.
    std::string_view asLoaded;
    for (pugi::xml_node product = first; product; product = product.next_sibling()) {
        const std::string_view symbol = escapedSymbolOf(product, unescaped, asLoaded);
        noteSymbolBytes(asLoaded, symbol, allIDs.size(), encoding);
        allIDs.push_back(symbol);
    }
    return encoding;
}

void removeUnneededProducts(const IDList& firstSymbols, const std::vector<bool>& unneeded) {
    pugi::xml_document doc;
    const StockLoad load = loadStockFile(doc, LoadFor::rewriting);
    if (!load.result) {
        // Saving now would replace the file with the part that could be read.
        return;
    }
    if (refusesRewrite(load)) {
        std::cout << readFailedMessage << std::endl;
        return;
    }
    // The product_list node, named for the product IDs it holds.
    const pugi::xml_node productIds = productList(doc);
    // Found while the texts stand in the order that the scan counted them in.
    std::vector<pugi::xml_node> spacedParts;
    const bool partsFound = findTextParts(doc, load.scan.droppedWhitespace, spacedParts);
    // The library reports memory running out by a null node; so does a failed move.
    const pugi::xml_node removed = doc.append_child(pugi::node_element);
    UnneededSymbols unneededSymbols(firstSymbols, unneeded);
    const std::optional<std::uintmax_t> keptTabs =
        removed ? removeProducts(productIds, unneededSymbols, load, removed) : std::nullopt;
    if (!partsFound || !keptTabs ||
        (load.scan.refersToWhitespace && !keepWhitespaceText(doc, removed)) ||
        !keepDroppedWhitespace(spacedParts, load.scan.droppedWhitespace) ||
        (load.scan.mayJoinTexts && !keepTextsApart(doc, removed))) {
        std::cout << writeFailedMessage << std::endl;
        return;
    }
    if (!rewriteFits(doc, productIds, removed, *keptTabs, roomForFile(stockFilePath)) ||
        !saveStockFile(doc, load, removed)) {
        std::cout << writeFailedMessage << std::endl;
    }
}
