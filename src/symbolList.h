// The list of symbols to keep: its file and its lines.

#pragma once

#include <string_view>

#include "fixedNames.h"
#include "idList.h"

// The list of symbols to keep is at symbolListPath (fixedNames.h).

// Appends one symbol per non-empty line of `bytes`, the content of a symbol list
// file. A list that starts with a UTF-16 byte-order mark is decoded to UTF-8 first; a
// leading UTF-8 byte-order mark is skipped. A line ends at a line feed, a carriage
// return directly before it belonging to the line end; a byte 0x1A ends the text.
// Returns false and appends nothing when the UTF-16 cannot be decoded or the text
// holds a NUL.
bool appendSymbols(std::string_view bytes, IDList& neededIDs);

// Reads the symbol list file into `neededIDs`. When the file cannot be opened, read
// to its end or decoded as above, writes listFailedMessage (messages.h) and the path
// to standard error, appends nothing and returns false.
bool readNeededIDs(IDList& neededIDs);
