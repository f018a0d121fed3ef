#include "idList.h"

#include <algorithm>

std::size_t occurrenceCount(const IDList& list, std::string_view symbol) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), symbol));
}
