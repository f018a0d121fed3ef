// How many bytes a new file beside a given one could hold.

#pragma once

#include <cstdint>

// The most bytes that a new file written beside the file at `path`, on the same file
// system, could hold: the free space there and, where the system has one, the
// process's file-size limit; UINTMAX_MAX where neither is known.
std::uintmax_t roomForFile(const char* path);
