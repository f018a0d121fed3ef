// The entry point: one run, then the key wait.

#include "documentMemory.h"
#include "keyWait.h"
#include "run.h"
#include "writeSignals.h"

int main() {
    // A write past the file-size limit or to a closed console fails like any other,
    // and the run goes on to its end.
    ignoreWriteSignals();
    reuseDocumentMemory();
    trimStockFile();
    waitForKeyPress();
    return 0;
}
