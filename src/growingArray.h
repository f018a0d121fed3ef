// GrowingArray, items in one block of memory that grows with realloc.

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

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
