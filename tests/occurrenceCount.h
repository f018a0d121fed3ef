// occurrenceCount, the plain count that the tests check the selection against.

#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "idList.h"

// Number of entries of `list` equal to `symbol` (same length, same bytes): the
// definition of "occurs in a list" that the hash set of symbolSet.h answers faster.
inline std::size_t occurrenceCount(const IDList& list, std::string_view symbol) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), symbol));
}
