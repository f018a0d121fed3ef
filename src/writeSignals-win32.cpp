// Nothing to do: Windows has neither signal.

#include "writeSignals.h"

void ignoreWriteSignals() {}
