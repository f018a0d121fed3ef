// Ignoring SIGXFSZ and SIGPIPE.

#include <signal.h>

#include "writeSignals.h"

void ignoreWriteSignals() {
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}
