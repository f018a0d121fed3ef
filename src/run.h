// The steps of one run, and the selection of the symbols to remove.

#pragma once

#include "idList.h"

#include <vector>

// One mark for each entry of `allIDs`, in its order: whether it does not occur in
// `neededIDs`.
std::vector<bool> markUnneeded(const IDList& allIDs, const IDList& neededIDs);

// Appends to `unneededIDs`, in the order of `allIDs` and with its duplicates, every
// entry of `allIDs` that does not occur in `neededIDs`.
void findUnneededIDs(const IDList& allIDs, const IDList& neededIDs, IDList& unneededIDs);

// One run's steps, in their order: the stock file's symbols are read, then the
// symbol list; the unlisted symbols are selected and their number is reported after
// toRemoveMessage (messages.h); those products are removed and the stock file is
// saved; endMessage follows. Without the symbol list nothing is selected and the
// stock file is left alone. When memory runs out, readFailedMessage (or
// writeFailedMessage once the rewrite has begun) takes the place of the steps still
// to come, and the stock file is as it was. Returns whether the symbol list was read.
bool trimStockFile();
