// A set of an IDList's distinct entries, for membership tests.

#pragma once

#include <memory>
#include <string_view>

#include "idList.h"

// The distinct entries of one IDList, for membership tests in constant time. The
// list must outlive the set and must not change while the set is used.
struct IDSet;

struct IDSetDeleter {
    void operator()(IDSet* set) const;
};
using IDSetPtr = std::unique_ptr<IDSet, IDSetDeleter>;

// Builds the set of the distinct entries of `list`.
IDSetPtr makeIDSet(const IDList& list);

// Whether `symbol` is one of the entries the set was built from.
bool containsID(const IDSet& set, std::string_view symbol);

// Appends to `missing`, in their order and with their duplicates, the entries of
// `symbols` that the set does not hold.
void appendMissing(const IDSet& set, const IDList& symbols, IDList& missing);
