// Waiting for a file that another program holds open.

#include "heldFile.h"

// Repeats a step while the error it leaves counts as a hold, so a failing step must not overwrite
// that error before it returns.
bool isHeldError(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

bool isSharingViolation(DWORD error) {
    return error == ERROR_SHARING_VIOLATION;
}

bool retryWhileHeld(const std::function<bool()>& step, const std::function<bool(DWORD)>& held) {
    // 21 attempts have 20 pauses between them: 20 * 50 ms is one second.
    const int attempts = 21;
    const DWORD pause = 50;  // milliseconds
    for (int attempt = 1;; ++attempt) {
        if (step()) {
            return true;
        }
        if (!held(GetLastError()) || attempt == attempts) {
            return false;
        }
        Sleep(pause);
    }
}
