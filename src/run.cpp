#include "run.h"

#include <iostream>

#include "idSet.h"
#include "stockFile.h"
#include "symbolList.h"

void findUnneededIDs(const IDList& allIDs, const IDList& neededIDs, IDList& unneededIDs) {
    appendMissing(*makeIDSet(neededIDs), allIDs, unneededIDs);
}

bool trimStockFile() {
    IDList allIDs;
    IDList neededIDs;
    IDList unneededIDs;

    readAllIDs(allIDs);
    // Without the list every product would count as unlisted; the stock file is
    // then left alone rather than emptied.
    const bool listRead = readNeededIDs(neededIDs);
    if (listRead) {
        findUnneededIDs(allIDs, neededIDs, unneededIDs);
    }
    // Only the selection reads these two; giving their memory back before the
    // stock file is loaded again keeps it out of the run's peak.
    IDList().swap(neededIDs);
    IDList().swap(allIDs);
    std::cout << "Object to remove: " << unneededIDs.size() << std::endl;
    if (listRead) {
        removeUnneededProducts(unneededIDs);
    }
    std::cout << "END" << std::endl;
    return listRead;
}
