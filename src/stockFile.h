// The two operations on the stock file: reading its symbols and removing products.

#pragma once

#include <vector>

#include "fixedNames.h"
#include "idList.h"
#include "stockLoad.h"

// The stock file is at stockFilePath (fixedNames.h).

// Appends the symbol of every child node of /products/product_list in the stock
// file to `allIDs`, in document order. When the file cannot be loaded, writes
// readFailedMessage (messages.h) to standard output and collects what was parsed
// before. Returns how the symbols were read, which says what characters each one is.
StockEncoding readAllIDs(IDList& allIDs);

// Loads the stock file again, removes every product node whose symbol is that of a
// product marked in `unneeded` among `firstSymbols` (the symbols readAllIDs read, one
// mark for each) and replaces the file with the result, tab-indented. When the file
// cannot be loaded it writes readFailedMessage and leaves it untouched; when it cannot
// be replaced it writes writeFailedMessage and leaves it as it was.
void removeUnneededProducts(const IDList& firstSymbols, const std::vector<bool>& unneeded);
