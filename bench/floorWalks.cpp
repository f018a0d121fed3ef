// The walks floor: the run's sequence as the floors load and save, with the least
// that each step in between must do through the library's public interface. It
// measures what the tool cannot skip: the two walks over every product, the copies
// of the symbols into a list, the list's lines and a hash set of them, the look-ups
// and the moves of the unlisted products.

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "floor.h"
#include "idList.h"
#include "stockFile.h"
#include "symbolList.h"
#include "symbolSet.h"
#include "wholeFile.h"

namespace {

// Each step in a function of its own, so that cachegrind counts it apart from the
// others (bench/counts.py sorts the functions into the steps of a run).
#if defined(__GNUC__)
#define FLOOR_STEP __attribute__((noinline))
#else
#define FLOOR_STEP
#endif

// A product's symbol, by the library's own call. Taking the first child when it is
// named "symbol" (the tool's way) costs more calls into the library than this
// search saves; comparing that name inline instead of by strcmp runs fewer
// instructions but misses the cache more (bench/README.md).
std::string_view floorSymbolOf(const pugi::xml_node& product) {
    return product.child_value("symbol");
}

pugi::xml_node floorProductList(const pugi::xml_document& doc) {
    return doc.child("products").child("product_list");
}

bool loadFloorStock(pugi::xml_document& doc) {
    return doc.load_file(stockFilePath, pugi::parse_default, pugi::encoding_auto);
}

// Walk 1: the first load, every product's symbol copied into `symbols`.
FLOOR_STEP bool readFloorSymbols(IDList& symbols) {
    pugi::xml_document doc;
    if (!loadFloorStock(doc)) {
        return false;
    }
    for (pugi::xml_node product = floorProductList(doc).first_child(); product;
         product = product.next_sibling()) {
        symbols.push_back(floorSymbolOf(product));
    }
    return true;
}

// The symbol list's non-empty lines: a line ends at a line feed, a carriage return
// before it belonging to the line end, and a byte 0x1A ends the text.
FLOOR_STEP bool readFloorLines(IDList& lines) {
    GrowingArray<char> bytes;
    if (!readWholeFile(symbolListPath, bytes)) {
        return false;
    }
    std::string_view text(bytes.data(), bytes.size());
    text = text.substr(0, text.find('\x1A'));
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return true;
}

// Walk 2: the second load, every product whose symbol is unneeded moved into a child
// of the document that is not saved, then the save. A product that still has the
// symbol that walk 1 read at its place takes its mark in `unneeded`; any other
// symbol is looked up with `listed`. With no symbol marked no product can leave,
// whatever the file holds now, so there is nothing to walk for (the tool skips the
// symbols then too).
template <typename Listed>
FLOOR_STEP bool removeFloorProducts(const IDList& symbols, const std::vector<bool>& unneeded,
                                    Listed listed) {
    pugi::xml_document doc;
    if (!loadFloorStock(doc)) {
        return false;
    }
    if (std::find(unneeded.begin(), unneeded.end(), true) == unneeded.end()) {
        return saveFloorDocument(doc, pugi::xml_node());
    }
    pugi::xml_node removed = doc.append_child(pugi::node_element);
    std::size_t index = 0;
    for (pugi::xml_node product = floorProductList(doc).first_child(); product; ++index) {
        const pugi::xml_node next = product.next_sibling();
        const std::string_view symbol = floorSymbolOf(product);
        const bool drop =
            index < symbols.size() && symbols[index] == symbol ? unneeded[index] : !listed(symbol);
        if (drop && !removed.append_move(product)) {
            return false;
        }
        product = next;
    }
    return saveFloorDocument(doc, removed);
}

using FloorLineSet = std::unordered_set<std::string_view>;

FLOOR_STEP FloorLineSet makeFloorSet(const IDList& lines) {
    FloorLineSet set;
    set.reserve(lines.size());
    for (const std::string_view line : lines) {
        set.insert(line);
    }
    return set;
}

// One mark for each symbol: whether the set does not hold it.
FLOOR_STEP std::vector<bool> markFloorUnneeded(const IDList& symbols, const FloorLineSet& set) {
    std::vector<bool> unneeded(symbols.size());
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        unneeded[i] = set.find(symbols[i]) == set.end();
    }
    return unneeded;
}

// The selection by a plain std::unordered_set of the lines.
bool trimByUnorderedSet(const IDList& symbols, const IDList& lines) {
    const FloorLineSet set = makeFloorSet(lines);
    const std::vector<bool> unneeded = markFloorUnneeded(symbols, set);
    return removeFloorProducts(symbols, unneeded, [&set](std::string_view symbol) {
        return set.find(symbol) != set.end();
    });
}

// The selection by the tool's own set of the lines.
bool trimBySymbolSet(const IDList& symbols, const IDList& lines) {
    const SymbolSetPtr set = makeSymbolSet(lines);
    return removeFloorProducts(
        symbols, markMissing(*set, symbols),
        [&set](std::string_view symbol) { return containsSymbol(*set, symbol); });
}

}  // namespace

void writeFloorDocument(pugi::xml_writer& writer, const pugi::xml_document& doc,
                        pugi::xml_node leftOut) {
    if (!leftOut) {
        doc.save(writer, "\t", pugi::format_default, pugi::encoding_auto);
        return;
    }
    // The save writes this declaration first when the document holds none, as no load
    // with the tool's options keeps one; then each of the document's children.
    constexpr std::string_view declaration = "<?xml version=\"1.0\"?>\n";
    writer.write(declaration.data(), declaration.size());
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child != leftOut) {
            child.print(writer, "\t", pugi::format_default, pugi::encoding_auto, 0);
        }
    }
}

bool runWalkFloor(FloorSet set) {
    IDList symbols;
    IDList lines;
    if (!readFloorSymbols(symbols) || !readFloorLines(lines)) {
        return false;
    }
    return set == FloorSet::unorderedSet ? trimByUnorderedSet(symbols, lines)
                                         : trimBySymbolSet(symbols, lines);
}
