// One run's steps and messages.

#include "run.h"

#include <algorithm>
#include <iostream>
#include <new>

#include "messages.h"
#include "stockFile.h"
#include "symbolCharacters.h"
#include "symbolList.h"
#include "symbolSet.h"

std::vector<bool> markUnneeded(const IDList& allIDs, const IDList& neededIDs) {
    return markMissing(*makeSymbolSet(neededIDs), allIDs);
}

void findUnneededIDs(const IDList& allIDs, const IDList& neededIDs, IDList& unneededIDs) {
    appendMarked(allIDs, markUnneeded(allIDs, neededIDs), unneededIDs);
}

bool trimStockFile() {
    bool listRead = false;
    // Memory running out ends the steps as a file that cannot be read or written
    // does: the stock file is only ever replaced whole, so it is still as it was.
    bool rewriting = false;
    try {
        IDList allIDs;
        IDList neededIDs;
        std::vector<bool> unneeded;

        const StockEncoding stockEncoding = readAllIDs(allIDs);
        // Without the list every product would count as unlisted; the stock file is
        // then left alone rather than emptied.
        listRead = readNeededIDs(neededIDs);
        if (listRead) {
            // A line also names a symbol by its characters, in each encoding it may
            // have been saved in.
            unneeded = markUnlisted(allIDs, neededIDs, stockEncoding);
        }
        // Only the selection reads the list; giving its memory back before the stock
        // file is loaded again keeps it out of the run's peak. The symbols of the
        // first load stay for the removal, which compares each product with them.
        IDList().swap(neededIDs);
        std::cout << toRemoveMessage << std::count(unneeded.begin(), unneeded.end(), true)
                  << std::endl;
        if (listRead) {
            rewriting = true;
            removeUnneededProducts(allIDs, unneeded);
        }
    } catch (const std::bad_alloc&) {
        // The lists are gone by now, and with them most of what the run held.
        std::cout << (rewriting ? writeFailedMessage : readFailedMessage) << std::endl;
    }
    std::cout << endMessage << std::endl;
    return listRead;
}
