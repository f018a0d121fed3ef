// The wait for a key press at the end of a run.

#pragma once

// Waits for the operator to press a key, so that a console window opened for the
// run stays open. On Windows this is the command interpreter's "pause". Elsewhere it
// writes the same prompt and, on a terminal, waits for one key press without echo
// and without Enter; from any other input it reads one byte, or goes on at its end.
void waitForKeyPress();
