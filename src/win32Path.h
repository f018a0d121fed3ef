#pragma once

#include <cstddef>
#include <string>

// Windows path forms, kept apart from the Win32 calls so that they can be tested on
// any platform.

// Windows names a file by its final path as `\\?\C:\...` or `\\?\UNC\server\share\...`.
// Returns the plain form (`C:\...`, `\\server\share\...`) when that form, with
// `extraLength` more characters appended (a temporary name made from it), stays
// within MAX_PATH, the limit of plain paths; otherwise, and for a volume without a
// drive letter (`\\?\Volume{...}\...`), returns `finalPath` as it stands.
std::wstring win32PathForm(const std::wstring& finalPath, std::size_t extraLength);
