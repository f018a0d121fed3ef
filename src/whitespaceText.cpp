// Turning whitespace-only text into CDATA sections.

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

// The library's interface for walking a whole tree. The walk itself does not
// recurse, so it cannot exhaust the stack however deep the nesting.
class WhitespaceTextFinder : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override {
        if (isWhitespaceText(node)) {
            found.push_back(node);
        }
        return true;
    }

    std::vector<pugi::xml_node> found;
};

}  // namespace

bool keepWhitespaceText(pugi::xml_node root, pugi::xml_node leftOut) {
    WhitespaceTextFinder finder;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child != leftOut) {
            pugi::xml_node node = child;
            finder.for_each(node);
            child.traverse(finder);
        }
    }
    for (pugi::xml_node text : finder.found) {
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
