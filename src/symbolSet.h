// A set of an IDList's distinct entries, for membership tests.

#pragma once

#include <cstdint>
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

// Whether the two symbols hold the same bytes, as `==` tells; a short one is
// compared in the words that the hash reads, which spares the call of a comparison.
bool sameSymbol(std::string_view one, std::string_view other);

// Builds the set of the distinct entries of `list`.
SymbolSetPtr makeSymbolSet(const IDList& list);

// Whether `symbol` is one of the entries the set was built from.
bool containsSymbol(const SymbolSet& set, std::string_view symbol);

// One mark for each entry of `symbols`, in their order: whether the set does not
// hold it.
std::vector<bool> markMissing(const SymbolSet& set, const IDList& symbols);
