#include <iostream>
#include <new>

#include "idList.h"
#include "keyWait.h"
#include "stockFile.h"
#include "symbolList.h"
#include "writeSignals.h"

int main() {
    // A write past the file-size limit or to a closed console fails like any other,
    // and the run goes on to its end.
    ignoreWriteSignals();

    // Memory running out ends the steps as a file that cannot be read or written
    // does: the stock file is only ever replaced whole, so it is still as it was.
    bool rewriting = false;
    try {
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
            rewriting = true;
            removeUnneededProducts(unneededIDs);
        }
    } catch (const std::bad_alloc&) {
        // The lists are gone by now, and with them most of what the run held.
        std::cout << (rewriting ? "Cannot write xml file" : "Cannot read xml file") << std::endl;
    }
    std::cout << "END" << std::endl;
    waitForKeyPress();
    return 0;
}
