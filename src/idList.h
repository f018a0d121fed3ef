// IDList, the list of symbols (IDs) that the run reads and selects.

#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Symbols in reading order. It only ever grows at the end and keeps duplicates.
// Each entry is a copy of its own, so nothing in the list refers into a document;
// the copies stand one after the other in one block of bytes, which takes a
// fraction of the memory and the time of a string apiece.
class IDList {
public:
    class const_iterator;

    IDList() = default;
    IDList(std::initializer_list<std::string_view> symbols);

    // Appends a copy of `symbol`.
    void push_back(std::string_view symbol);
    // The number of entries.
    std::size_t size() const {
        return ends_.size();
    }
    bool empty() const {
        return ends_.empty();
    }
    // Entry `index`; it stays valid until the next append.
    std::string_view operator[](std::size_t index) const {
        const std::size_t start = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_.data() + start, ends_[index] - start);
    }
    const_iterator begin() const;
    const_iterator end() const;
    // Where the end of entry `index` is kept, for a read ahead of its use.
    const std::size_t* endOf(std::size_t index) const {
        return &ends_[index];
    }
    void swap(IDList& other) noexcept;

    friend bool operator==(const IDList& left, const IDList& right) {
        return left.ends_ == right.ends_ && left.bytes_ == right.bytes_;
    }
    friend bool operator!=(const IDList& left, const IDList& right) {
        return !(left == right);
    }

private:
    std::string bytes_;              // the entries, one after the other
    std::vector<std::size_t> ends_;  // where each entry ends in `bytes_`
};

// Reads the entries of a list in order.
class IDList::const_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator(const IDList* list, std::size_t index) : list_(list), index_(index) {}
    std::string_view operator*() const {
        return (*list_)[index_];
    }
    const_iterator& operator++() {
        ++index_;
        return *this;
    }
    bool operator==(const const_iterator& other) const {
        return index_ == other.index_;
    }
    bool operator!=(const const_iterator& other) const {
        return index_ != other.index_;
    }

private:
    const IDList* list_;
    std::size_t index_;
};

inline IDList::const_iterator IDList::begin() const {
    return const_iterator(this, 0);
}

inline IDList::const_iterator IDList::end() const {
    return const_iterator(this, size());
}

// Number of entries of `list` equal to `symbol` (same length, same bytes): the
// definition of "occurs in a list" that the hash set of idSet.h answers faster.
std::size_t occurrenceCount(const IDList& list, std::string_view symbol);
