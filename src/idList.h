// IDList, the list of symbols (IDs) that the run reads and selects.

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Items that change only at the end, mostly by growing there, in one block of the C
// library's memory: growing it asks for a larger block with realloc, which for a
// large one remaps its pages instead of copying them and leaving the old ones
// behind. Throws std::bad_alloc when memory runs out, as a standard container does.
template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>, "items are moved as bytes");

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) {
        append(other.data_, other.size_);
    }
    GrowingArray(GrowingArray&& other) noexcept {
        swap(other);
    }
    GrowingArray& operator=(GrowingArray other) noexcept {
        swap(other);
        return *this;
    }
    ~GrowingArray() {
        std::free(data_);
    }

    void append(const T* items, std::size_t count) {
        if (count != 0) {
            std::memcpy(extend(count), items, count * sizeof(T));
        }
    }
    // Adds `count` items that the caller then writes; returns the first of them.
    T* extend(std::size_t count) {
        if (capacity_ - size_ < count) {
            grow(count);
        }
        T* const first = data_ + size_;
        size_ += count;
        return first;
    }
    // Removes the last `count` items; there must be as many.
    void dropLast(std::size_t count) {
        size_ -= count;
    }
    void push_back(const T& item) {
        if (size_ == capacity_) {
            grow(1);
        }
        data_[size_++] = item;
    }
    const T* data() const {
        return data_;
    }
    std::size_t size() const {
        return size_;
    }
    const T& operator[](std::size_t index) const {
        return data_[index];
    }
    void swap(GrowingArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    // Room for `count` more items, at least twice what there is.
    void grow(std::size_t count) {
        const std::size_t most = SIZE_MAX / sizeof(T);
        if (count > most - size_) {
            throw std::bad_alloc();
        }
        const std::size_t wanted =
            std::max({size_ + count, capacity_ < most / 2 ? 2 * capacity_ : most,
                      std::size_t(64 / sizeof(T))});
        void* grown = std::realloc(data_, wanted * sizeof(T));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(grown);
        capacity_ = wanted;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Copies `count` bytes, from one to two words of type `Word`, from `from` to `to`: in
// two moves of a word that overlap where `count` is not two words, and so never
// reach beyond the `count` bytes at either end.
template <typename Word>
void copyInTwoWords(char* to, const char* from, std::size_t count) {
    Word head{};
    Word tail{};
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
}

// Copies `count` bytes from `from` to `to`, which do not overlap. Most symbols are
// short, and up to 16 bytes they are copied without a call.
inline void copySymbolBytes(char* to, const char* from, std::size_t count) {
    if (count - 8 <= 8) {
        copyInTwoWords<std::uint64_t>(to, from, count);
    } else if (count > 16) {
        std::memcpy(to, from, count);
    } else if (count >= 4) {
        copyInTwoWords<std::uint32_t>(to, from, count);
    } else if (count != 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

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
    // Whether every entry is ASCII, read 32 bytes or a word at a time.
    bool isAscii() const;
    // Whether any entry holds `byte`.
    bool holds(char byte) const;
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

// Number of entries of `list` equal to `symbol` (same length, same bytes): the
// definition of "occurs in a list" that the hash set of idSet.h answers faster.
std::size_t occurrenceCount(const IDList& list, std::string_view symbol);
