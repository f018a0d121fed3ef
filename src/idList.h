#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Symbols in reading order. It only ever grows at the end and keeps duplicates.
using IDList = std::vector<std::string>;

// A hash set of views into the entries of one IDList, for membership tests in
// constant time. The list must outlive the set and must not grow while it is used.
using IDSet = std::unordered_set<std::string_view>;

// Number of entries of `list` equal to `symbol` (same length, same bytes).
std::size_t occurrenceCount(const IDList& list, std::string_view symbol);

// Builds the set of the distinct entries of `list`.
IDSet makeIDSet(const IDList& list);

// Appends to `unneededIDs`, in the order of `allIDs` and with its duplicates, every
// entry of `allIDs` that does not occur in `neededIDs`.
void findUnneededIDs(const IDList& allIDs, const IDList& neededIDs, IDList& unneededIDs);
