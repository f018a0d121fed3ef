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

// `text` replaced by a CDATA section with its value; a null node when memory ran
// out, `text` then staying as it was.
pugi::xml_node asCdata(pugi::xml_node text) {
    pugi::xml_node parent = text.parent();
    // The library reports memory running out by a null node or a false result.
    pugi::xml_node section = parent.insert_child_before(pugi::node_cdata, text);
    if (!section.set_value(text.value())) {
        parent.remove_child(section);
        return pugi::xml_node();
    }
    parent.remove_child(text);
    return section;
}

bool isTextNode(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Finds the text nodes whose count in document order `wanted` holds, in ascending
// order, some more than once.
class PartFinder : public pugi::xml_tree_walker {
public:
    explicit PartFinder(const std::vector<DroppedWhitespace>& wanted) : wanted_(wanted) {}

    bool for_each(pugi::xml_node& node) override {
        if (isTextNode(node)) {
            while (found.size() < wanted_.size() && wanted_[found.size()].part == count_) {
                found.push_back(node);
            }
            ++count_;
        }
        return found.size() < wanted_.size();
    }

    std::vector<pugi::xml_node> found;

private:
    const std::vector<DroppedWhitespace>& wanted_;
    std::size_t count_ = 0;
};

// An empty comment between `node` and its sibling on one side when that is a text.
bool apartFromText(pugi::xml_node node, bool before) {
    pugi::xml_node parent = node.parent();
    const pugi::xml_node beside = before ? node.previous_sibling() : node.next_sibling();
    if (!isTextNode(beside)) {
        return true;
    }
    return before ? static_cast<bool>(parent.insert_child_before(pugi::node_comment, node))
                  : static_cast<bool>(parent.insert_child_after(pugi::node_comment, node));
}

}  // namespace

bool keepWhitespaceText(pugi::xml_node root, pugi::xml_node leftOut) {
    for (pugi::xml_node text : findNodes(root, leftOut, isWhitespaceText)) {
        // When memory runs out the text must stay, and the document must not be saved.
        if (!asCdata(text)) {
            return false;
        }
    }
    return true;
}

bool findTextParts(pugi::xml_document& doc, const std::vector<DroppedWhitespace>& dropped,
                   std::vector<pugi::xml_node>& parts) {
    PartFinder finder(dropped);
    if (!dropped.empty()) {
        doc.traverse(finder);
    }
    if (finder.found.size() != dropped.size()) {
        return false;
    }
    std::vector<pugi::xml_node>& found = finder.found;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (isWhitespaceText(found[i])) {
            // The same node may have whitespace on both of its sides.
            const bool twice = i + 1 < found.size() && found[i + 1] == found[i];
            found[i] = asCdata(found[i]);
            if (!found[i]) {
                return false;
            }
            if (twice) {
                found[i + 1] = found[i];
            }
        }
    }
    parts = std::move(finder.found);
    return true;
}

bool keepDroppedWhitespace(const std::vector<pugi::xml_node>& parts,
                           const std::vector<DroppedWhitespace>& dropped) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        pugi::xml_node parent = parts[i].parent();
        pugi::xml_node text = dropped[i].beforePart
                                  ? parent.insert_child_before(pugi::node_pcdata, parts[i])
                                  : parent.insert_child_after(pugi::node_pcdata, parts[i]);
        if (!text.set_value(dropped[i].text.c_str()) || !apartFromText(text, true) ||
            !apartFromText(text, false)) {
            return false;
        }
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
