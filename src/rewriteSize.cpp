// The bound and the exact count of the rewrite's tabs.

#include "rewriteSize.h"

namespace {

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

bool isText(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Adds up the tabs of indentation that the library's tab-indented save writes. An
// element starts a line indented by its depth unless it follows text, which it is
// then written right after; its end tag does so too when it has children and the
// last of them is not text. The walk is the library's, without recursion.
class IndentationCounter : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override {
        if (node.type() != pugi::node_element) {
            return true;
        }
        // A walk from a child of the document sees that child's children at depth 0.
        const auto level = static_cast<std::uintmax_t>(depth()) + 1;
        if (!isText(node.previous_sibling())) {
            add(level);
        }
        if (node.first_child() && !isText(node.last_child())) {
            add(level);
        }
        return true;
    }

    std::uintmax_t tabs = 0;

private:
    void add(std::uintmax_t level) {
        tabs = addCapped(tabs, level);
    }
};

}  // namespace

ChildPlaces childPlacesOf(pugi::xml_node parent) {
    const std::ptrdiff_t parentAt = parent.offset_debug();
    const std::ptrdiff_t firstAt = parent.first_child().offset_debug();
    const std::ptrdiff_t lastAt = parent.last_child().offset_debug();
    if (parentAt < 0 || firstAt < 0 || lastAt < firstAt) {
        return ChildPlaces();
    }
    const char* const buffer = parent.name() - parentAt;
    return {buffer, reinterpret_cast<std::uintptr_t>(buffer + firstAt),
            reinterpret_cast<std::uintptr_t>(buffer + lastAt)};
}

std::uintmax_t levelOf(pugi::xml_node node) {
    std::uintmax_t level = 0;
    for (pugi::xml_node at = node.parent(); at && at.parent(); at = at.parent()) {
        ++level;
    }
    return level;
}

std::uintmax_t productTabsCounted(pugi::xml_node product, std::uintmax_t level) {
    return tabsAtMost(product, level, pugi::xml_node());
}

// Counting the tabs takes a walk over every node, which only a bound from the
// products' places that does not fit asks for.
bool rewriteFits(const pugi::xml_document& doc, pugi::xml_node productIds, pugi::xml_node removed,
                 std::uintmax_t keptTabs, std::uintmax_t room) {
    return addCapped(keptTabs, tabsOutsideProducts(doc, productIds, removed)) <= room ||
           indentationSize(doc, removed) <= room;
}

std::uintmax_t indentationSize(const pugi::xml_document& doc, pugi::xml_node leftOut) {
    IndentationCounter counter;
    // The children of the document stand at level 0, so they add no tabs themselves.
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child != leftOut) {
            child.traverse(counter);
        }
    }
    return counter.tabs;
}
