#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Symbols in reading order. It only ever grows at the end and keeps duplicates.
using IDList = std::vector<std::string>;

// Number of entries of `list` equal to `symbol` (same length, same bytes): the
// definition of "occurs in a list" that the hash set of idSet.h answers faster.
std::size_t occurrenceCount(const IDList& list, std::string_view symbol);
