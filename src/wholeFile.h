// Reading a file whole, as the symbol list is read.

#pragma once

#include <string>

#include "growingArray.h"

// Appends the bytes of the file `fileName` to `contents`, read in binary mode, so
// that line ends are the same on every platform. False when it is not a regular file,
// cannot be opened, or a read fails before its end.
bool readWholeFile(const std::string& fileName, GrowingArray<char>& contents);
