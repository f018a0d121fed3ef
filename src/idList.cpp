#include "idList.h"

#include <algorithm>

std::size_t occurrenceCount(const IDList& list, std::string_view symbol) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), symbol));
}

IDSet makeIDSet(const IDList& list) {
    IDSet set;
    set.reserve(list.size());
    for (const std::string& symbol : list) {
        set.insert(symbol);
    }
    return set;
}

void findUnneededIDs(const IDList& allIDs, const IDList& neededIDs, IDList& unneededIDs) {
    const IDSet needed = makeIDSet(neededIDs);
    for (const std::string& symbol : allIDs) {
        if (needed.count(symbol) == 0) {
            unneededIDs.push_back(symbol);
        }
    }
}
