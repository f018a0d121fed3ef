// The key wait through the command interpreter's "pause".

#include <cstdlib>

#include "keyWait.h"

void waitForKeyPress() {
    // The command interpreter writes its own prompt and line end.
    (void)std::system("pause");
}
