// IDList, the list of symbols (IDs) that the run reads and selects.

#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "growingArray.h"
#include "symbolBytes.h"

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
    void push_back(std::string_view symbol) {
        if (bounds_.size() == 0) {
            bounds_.push_back(0);
        }
        char* const copy = bytes_.extend(symbol.size());
        bounds_.push_back(bytes_.size());
        // Last, so that the members need not be read again after the bytes are written.
        copySymbolBytes(copy, symbol.data(), symbol.size());
    }
    // The number of entries.
    std::size_t size() const {
        return bounds_.size() == 0 ? 0 : bounds_.size() - 1;
    }
    bool empty() const {
        return bounds_.size() == 0;
    }
    // Entry `index`; it stays valid until the next append.
    std::string_view operator[](std::size_t index) const {
        const std::size_t* const bounds = bounds_.data() + index;
        return std::string_view(bytes_.data() + bounds[0], bounds[1] - bounds[0]);
    }
    const_iterator begin() const;
    const_iterator end() const;
    // Whether every entry is ASCII and none holds `byte`, told in one pass over the
    // bytes, 32 at a step or a word at a time, so that a list larger than the caches
    // is read from memory once.
    bool isAsciiWithout(char byte) const;
    // The entries' bytes, one after the other: entry `index` starts where
    // `(*this)[index].data()` points; valid until the next append.
    const char* data() const {
        return bytes_.data();
    }
    // Where the end of entry `index` is kept, for a read ahead of its use.
    const std::size_t* endOf(std::size_t index) const {
        return &bounds_[index + 1];
    }
    void swap(IDList& other) noexcept;

    friend bool operator==(const IDList& left, const IDList& right) {
        const auto same = [](const auto& one, const auto& other) {
            return one.size() == other.size() &&
                   std::equal(one.data(), one.data() + one.size(), other.data());
        };
        return same(left.bounds_, right.bounds_) && same(left.bytes_, right.bytes_);
    }
    friend bool operator!=(const IDList& left, const IDList& right) {
        return !(left == right);
    }

private:
    GrowingArray<char> bytes_;  // the entries, one after the other
    // Where the entries start and end in `bytes_`: 0, then the end of each entry,
    // which is where the next one starts; nothing while there is no entry.
    GrowingArray<std::size_t> bounds_;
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

// Appends to `out`, in their order, the entries of `list` whose mark in `marks` (one
// for each entry) is set.
void appendMarked(const IDList& list, const std::vector<bool>& marks, IDList& out);
