#include "writeSignals.h"

void ignoreWriteSignals() {}
