#include "idList.h"

#include <algorithm>
#include <functional>

namespace {

std::size_t slotCountFor(std::size_t entries) {
    // At most half full, so that a probe ends after a slot or two.
    std::size_t count = 16;
    while (count < 2 * entries) {
        count *= 2;
    }
    return count;
}

// The slot holding `symbol`, or the free slot where it would go.
std::size_t findSlot(const IDSet& set, std::size_t hash, std::string_view symbol) {
    const std::size_t mask = set.size() - 1;
    std::size_t slot = hash & mask;
    while (set[slot].second.data() != nullptr &&
           (set[slot].first != hash || set[slot].second != symbol)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

}  // namespace

std::size_t occurrenceCount(const IDList& list, std::string_view symbol) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), symbol));
}

IDSet makeIDSet(const IDList& list) {
    IDSet set(slotCountFor(list.size()));
    const std::hash<std::string_view> hasher;
    for (const std::string& symbol : list) {
        // A std::string never gives a null data pointer, not even when empty.
        const std::size_t hash = hasher(symbol);
        set[findSlot(set, hash, symbol)] = {hash, symbol};
    }
    return set;
}

bool containsID(const IDSet& set, std::string_view symbol) {
    const std::size_t hash = std::hash<std::string_view>()(symbol);
    return set[findSlot(set, hash, symbol)].second.data() != nullptr;
}

void findUnneededIDs(const IDList& allIDs, const IDList& neededIDs, IDList& unneededIDs) {
    const IDSet needed = makeIDSet(neededIDs);
    for (const std::string& symbol : allIDs) {
        if (!containsID(needed, symbol)) {
            unneededIDs.push_back(symbol);
        }
    }
}
