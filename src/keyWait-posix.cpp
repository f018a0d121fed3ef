// The key wait on a terminal or other input.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "keyWait.h"
#include "messages.h"

namespace {

// The signals that may end a run waiting on a terminal: the terminal hung up, an
// interrupt or a termination request sent with kill. (The terminal's own Ctrl+C is
// a key press during the wait.)
constexpr int endingSignals[] = {SIGHUP, SIGINT, SIGTERM};
constexpr int endingSignalCount = sizeof endingSignals / sizeof endingSignals[0];

using SignalActions = struct sigaction[endingSignalCount];

// The terminal's settings before the wait, for the signal handler to put back.
termios savedSettings{};

// Puts the terminal's settings back and ends the process as the signal would have
// done without this handler: the signal, raised again at its default action, is
// delivered as the handler returns. Only calls that are safe in a signal handler.
void restoreTerminalAndRaise(int signalNumber) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Has the ending signals put the terminal back first, keeping their earlier actions
// in `previous`. A signal that the tool was started with ignored stays ignored.
void catchEndingSignals(SignalActions& previous) {
    struct sigaction action {};
    action.sa_handler = restoreTerminalAndRaise;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : endingSignals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    for (int i = 0; i < endingSignalCount; ++i) {
        sigaction(endingSignals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) {
            sigaction(endingSignals[i], &action, nullptr);
        }
    }
}

void restoreSignalActions(const SignalActions& previous) {
    for (int i = 0; i < endingSignalCount; ++i) {
        sigaction(endingSignals[i], &previous[i], nullptr);
    }
}

void readOneByte() {
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
}

// Reads one key without line editing, echo or signal keys, so that Ctrl+C is a key
// press like any other; the settings in `savedSettings` are always put back, also
// when a signal ends the run during the wait.
void readOneKey() {
    termios raw = savedSettings;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    SignalActions previous{};
    catchEndingSignals(previous);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        readOneByte();
        // A key such as an arrow sends several bytes at once; drop the rest of them
        // rather than leave them for the shell.
        tcflush(STDIN_FILENO, TCIFLUSH);
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    } else {
        readOneByte();
    }
    restoreSignalActions(previous);
}

}  // namespace

void waitForKeyPress() {
    std::cout << keyPromptMessage << std::flush;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedSettings) == 0) {
        readOneKey();
    } else {
        readOneByte();
    }
    std::cout << std::endl;
}
