// Writes that would raise a signal fail as plain errors instead.

#pragma once

// Makes the writes that the system would answer with a signal fail like any other
// write, so that the run reports them and ends as usual: a file grown past the
// process's file-size limit (SIGXFSZ) and output to a pipe that nobody reads any
// more (SIGPIPE). Windows has neither signal.
void ignoreWriteSignals();
