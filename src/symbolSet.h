// A set of an IDList's distinct entries, for membership tests.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "idList.h"

// The distinct entries of one IDList, for membership tests in constant time. The
// list must outlive the set and must not change while the set is used.
struct SymbolSet;

struct SymbolSetDeleter {
    void operator()(SymbolSet* set) const;
};
using SymbolSetPtr = std::unique_ptr<SymbolSet, SymbolSetDeleter>;

// The hash a set files `symbol` under: its slot from the low bits, a tag that
// spares most comparisons of bytes from the high ones.
std::uint64_t symbolHash(std::string_view symbol);

// The `Word` whose bytes stand at `at`, which need not be aligned.
template <typename Word>
Word symbolWordAt(const char* at) {
    Word word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether the `size` bytes at `left` and at `right` are the same; from 4 to 16 bytes
// they are compared in the words that the hash reads, which spares the call of a
// comparison, and no byte beyond the `size` is read.
inline bool sameBytes(const char* left, const char* right, std::size_t size) {
    if (size >= sizeof(std::uint64_t) && size <= 2 * sizeof(std::uint64_t)) {
        const std::size_t last = size - sizeof(std::uint64_t);
        return symbolWordAt<std::uint64_t>(left) == symbolWordAt<std::uint64_t>(right) &&
               symbolWordAt<std::uint64_t>(left + last) ==
                   symbolWordAt<std::uint64_t>(right + last);
    }
    if (size >= sizeof(std::uint32_t) && size < sizeof(std::uint64_t)) {
        const std::size_t last = size - sizeof(std::uint32_t);
        return symbolWordAt<std::uint32_t>(left) == symbolWordAt<std::uint32_t>(right) &&
               symbolWordAt<std::uint32_t>(left + last) ==
                   symbolWordAt<std::uint32_t>(right + last);
    }
    return size == 0 || std::memcmp(left, right, size) == 0;
}

// Whether the two symbols hold the same bytes, as `==` tells, compared as sameBytes
// compares them.
inline bool sameSymbol(std::string_view one, std::string_view other) {
    return one.size() == other.size() && sameBytes(one.data(), other.data(), one.size());
}

// Builds the set of the distinct entries of `list`.
SymbolSetPtr makeSymbolSet(const IDList& list);

// Whether `symbol` is one of the entries the set was built from.
bool containsSymbol(const SymbolSet& set, std::string_view symbol);

// One mark for each entry of `symbols`, in their order: whether the set does not
// hold it.
std::vector<bool> markMissing(const SymbolSet& set, const IDList& symbols);
