// Turning whitespace-only text into CDATA sections, and keeping split texts apart.

#include "whitespaceText.h"

#include <string_view>
#include <vector>

namespace {

bool isWhitespaceText(const pugi::xml_node& node) {
    if (node.type() != pugi::node_pcdata) {
        return false;
    }
    const std::string_view value = node.value();
    return !value.empty() && value.find_first_not_of(" \t\n") == std::string_view::npos;
}

bool isTextBeforeText(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata && node.next_sibling().type() == pugi::node_pcdata;
}

// The library's interface for walking a whole tree. The walk itself does not
// recurse, so it cannot exhaust the stack however deep the nesting.
class NodeFinder : public pugi::xml_tree_walker {
public:
    explicit NodeFinder(bool (*wanted)(const pugi::xml_node&)) : wanted_(wanted) {}

    bool for_each(pugi::xml_node& node) override {
        if (wanted_(node)) {
            found.push_back(node);
        }
        return true;
    }

    std::vector<pugi::xml_node> found;

private:
    bool (*wanted_)(const pugi::xml_node&);
};

// The nodes under `root` but for what `leftOut` holds that `wanted` picks, in
// document order; found before any is changed.
std::vector<pugi::xml_node> findNodes(pugi::xml_node root, pugi::xml_node leftOut,
                                      bool (*wanted)(const pugi::xml_node&)) {
    NodeFinder finder(wanted);
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child != leftOut) {
            pugi::xml_node node = child;
            finder.for_each(node);
            child.traverse(finder);
        }
    }
    return std::move(finder.found);
}

}  // namespace

bool keepWhitespaceText(pugi::xml_node root, pugi::xml_node leftOut) {
    for (pugi::xml_node text : findNodes(root, leftOut, isWhitespaceText)) {
        pugi::xml_node parent = text.parent();
        // The library reports memory running out by a null node or a false result;
        // the text must then stay, and the document must not be saved.
        pugi::xml_node section = parent.insert_child_before(pugi::node_cdata, text);
        if (!section.set_value(text.value())) {
            return false;
        }
        parent.remove_child(text);
    }
    return true;
}

bool keepTextsApart(pugi::xml_node root, pugi::xml_node leftOut) {
    for (pugi::xml_node text : findNodes(root, leftOut, isTextBeforeText)) {
        if (!text.parent().insert_child_after(pugi::node_cdata, text)) {
            return false;
        }
    }
    return true;
}
