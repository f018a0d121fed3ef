#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "keyWait.h"

namespace {

void readOneByte() {
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
}

// Reads one key without line editing, echo or signal keys, so that Ctrl+C is a key
// press like any other and the settings are always put back.
void readOneKey(const termios& saved) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        readOneByte();
        return;
    }
    readOneByte();
    // A key such as an arrow sends several bytes at once; drop the rest of them
    // rather than leave them for the shell.
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

void waitForKeyPress() {
    std::cout << "Press any key to continue . . . " << std::flush;
    termios saved{};
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0) {
        readOneKey(saved);
    } else {
        readOneByte();
    }
    std::cout << std::endl;
}
