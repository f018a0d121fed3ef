#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Symbols in reading order. It only ever grows at the end and keeps duplicates.
using IDList = std::vector<std::string>;

// One slot of an IDSet: `entry` is 0 for a free slot, else one more than the index
// of its symbol in the list; `hashTag` holds hash bits that the slot's position does
// not, so that a look-up passes over almost every other symbol without reading it.
struct IDSlot {
    std::uint32_t hashTag;
    std::uint32_t entry;
};

// A hash table of the distinct entries of one IDList, for membership tests in
// constant time: open addressing with linear probing over a power-of-two number of
// slots. The slots are small and hold no symbol, so that the table stays in the
// processor's caches and a look-up reads one slot and, only on a match of the hash,
// the symbol. The list must outlive the set and must not change while it is used.
struct IDSet {
    const IDList* list = nullptr;
    std::vector<IDSlot> slots;
};

// Number of entries of `list` equal to `symbol` (same length, same bytes).
std::size_t occurrenceCount(const IDList& list, std::string_view symbol);

// Builds the set of the distinct entries of `list`.
IDSet makeIDSet(const IDList& list);

// Whether `symbol` is one of the entries the set was built from.
bool containsID(const IDSet& set, std::string_view symbol);

// Appends to `unneededIDs`, in the order of `allIDs` and with its duplicates, every
// entry of `allIDs` that does not occur in `neededIDs`.
void findUnneededIDs(const IDList& allIDs, const IDList& neededIDs, IDList& unneededIDs);
