#pragma once

#include <string_view>

#include "idList.h"

// Where the list of symbols to keep lives. On Linux this is a relative path.
extern const char symbolListPath[];

// Appends one symbol per non-empty line of `text`, the bytes of a symbol list file.
// A line ends at a line feed, a carriage return directly before it belonging to the
// line end; a byte 0x1A ends the text; a leading UTF-8 byte-order mark is skipped.
void appendSymbols(std::string_view text, IDList& neededIDs);

// Reads the symbol list file into `neededIDs`. When the file cannot be opened or
// read to its end, writes "Cannot open the File : <path>" to standard error,
// appends nothing and returns false.
bool readNeededIDs(IDList& neededIDs);
