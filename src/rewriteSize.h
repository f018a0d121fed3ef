// The size of the tab-indented rewrite, against the room for it.

#pragma once

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>

// Whether the tab-indented rewrite of the stock file fits where it is written. A
// file that cannot fit is not begun: one with a product nested a million levels deep
// would be a terabyte of tabs, and the write would fill the disk first. The tabs
// alone are a lower bound of the size of the output, and they grow with the square
// of the nesting depth. The removal walk bounds the tabs of each product it keeps
// from the product's place in the file; only when those bounds do not fit are the
// tabs counted exactly, by a walk over every node.

// `left` + `right` and `left` * `right`, UINTMAX_MAX where that overflows.
inline std::uintmax_t addCapped(std::uintmax_t left, std::uintmax_t right) {
    return left > UINTMAX_MAX - right ? UINTMAX_MAX : left + right;
}
inline std::uintmax_t timesCapped(std::uintmax_t left, std::uintmax_t right) {
    return right != 0 && left > UINTMAX_MAX / right ? UINTMAX_MAX : left * right;
}

// The bytes from the node whose place in the buffer the document was parsed from is
// `start` to the one at `end`, its next sibling; -1 where the library cannot tell
// (`start` or `end` -1: no sibling, or a node the library does not place).
inline std::ptrdiff_t spanBetween(std::ptrdiff_t start, std::ptrdiff_t end) {
    return start >= 0 && end > start ? end - start : -1;
}

// Where the children of a node stand in the buffer that the document was parsed
// from, told as offset_debug tells it and mostly for less: a child element's name,
// which a parse in place leaves in that buffer, gives its place by its address,
// where offset_debug would find the document and the buffer again for every node.
struct ChildPlaces {
    // The buffer's start, null when offset_debug cannot place the parent.
    const char* buffer = nullptr;
    // The addresses from the first child's place to the last one's, between which
    // every child element's name lies; text children and a null node have names
    // outside it and are placed by offset_debug.
    std::uintptr_t first = 0;
    std::uintptr_t last = 0;
};

// The places of the children of `parent`, an element of a document parsed from one
// buffer and not changed since, whose name stands in that buffer.
ChildPlaces childPlacesOf(pugi::xml_node parent);

// What `child.offset_debug()` returns, for a child of the parent of `places` or a
// null node.
inline std::ptrdiff_t placeOf(const pugi::xml_node& child, const ChildPlaces& places) {
    const char* const name = child.name();
    const auto at = reinterpret_cast<std::uintptr_t>(name);
    if (places.buffer != nullptr && at >= places.first && at <= places.last) {
        return name - places.buffer;
    }
    return child.offset_debug();
}

// The level of `node` below the document element, which stands at level 0.
std::uintmax_t levelOf(pugi::xml_node node);

// At most the tabs that a tab-indented save writes for `product` at `level`,
// counted from its nodes.
std::uintmax_t productTabsCounted(pugi::xml_node product, std::uintmax_t level);

// At most the tabs that a tab-indented save writes for `product`, at `level`, which
// spans `span` bytes (spanBetween); where the span is not known (-1), counted from
// its nodes. Every element below the product takes at least two of its bytes ("<"
// and a name), so there are no more of them, and none lies more levels down, than
// half the span.
inline std::uintmax_t productTabsAtMost(pugi::xml_node product, std::ptrdiff_t span,
                                        std::uintmax_t level) {
    if (span < 0) {
        return productTabsCounted(product, level);
    }
    const auto inside = static_cast<std::uintmax_t>(span) / 2;
    // Below 2^30 each, as nearly every product and level is, nothing can overflow.
    constexpr std::uintmax_t small = std::uintmax_t(1) << 30;
    if (inside < small && level < small) {
        return 2 * level + 2 * inside * (level + inside);
    }
    return addCapped(timesCapped(2, level),
                     timesCapped(timesCapped(2, inside), addCapped(level, inside)));
}

// Whether the rewrite of `doc` without `removed` (a child of the document that is
// never written) fits in `room` bytes, `keptTabs` bounding the tabs of the products
// left in `productIds` (the sum of productTabsAtMost over them).
bool rewriteFits(const pugi::xml_document& doc, pugi::xml_node productIds, pugi::xml_node removed,
                 std::uintmax_t keptTabs, std::uintmax_t room);

// The number of tabs that writeStockDocument puts before the tags of `doc`, without
// `leftOut`, one per nesting level on each line.
std::uintmax_t indentationSize(const pugi::xml_document& doc,
                               pugi::xml_node leftOut = pugi::xml_node());
