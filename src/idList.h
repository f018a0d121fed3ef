#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Symbols in reading order. It only ever grows at the end and keeps duplicates.
using IDList = std::vector<std::string>;

// A hash table of views into the entries of one IDList, for membership tests in
// constant time: open addressing with linear probing over a power-of-two number of
// slots, each holding the hash of its symbol and a view of it; a view without data
// marks a free slot. One flat array, so that building it allocates once and a
// look-up touches one slot and, on a hash match, the symbol. The list must outlive
// the set and must not grow while it is used.
using IDSet = std::vector<std::pair<std::size_t, std::string_view>>;

// Number of entries of `list` equal to `symbol` (same length, same bytes).
std::size_t occurrenceCount(const IDList& list, std::string_view symbol);

// Builds the set of the distinct entries of `list`.
IDSet makeIDSet(const IDList& list);

// Whether `symbol` is one of the entries the set was built from.
bool containsID(const IDSet& set, std::string_view symbol);

// Appends to `unneededIDs`, in the order of `allIDs` and with its duplicates, every
// entry of `allIDs` that does not occur in `neededIDs`.
void findUnneededIDs(const IDList& allIDs, const IDList& neededIDs, IDList& unneededIDs);
