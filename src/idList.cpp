// IDList's storage: the copies of the symbols in one block of bytes.

#include "idList.h"

#include <algorithm>

IDList::IDList(std::initializer_list<std::string_view> symbols) {
    for (const std::string_view symbol : symbols) {
        push_back(symbol);
    }
}

void IDList::push_back(std::string_view symbol) {
    bytes_.append(symbol.data(), symbol.size());
    ends_.push_back(bytes_.size());
}

void IDList::swap(IDList& other) noexcept {
    bytes_.swap(other.bytes_);
    ends_.swap(other.ends_);
}

void appendMarked(const IDList& list, const std::vector<bool>& marks, IDList& out) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (marks[i]) {
            out.push_back(list[i]);
        }
    }
}

std::size_t occurrenceCount(const IDList& list, std::string_view symbol) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), symbol));
}
