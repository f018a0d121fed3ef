// Windows path forms, testable on any platform.

#pragma once

#include <functional>
#include <string>

// Windows path forms, kept apart from the Win32 calls so that they can be tested on
// any platform.

// Windows names a file by its final path as `\\?\C:\...` or `\\?\UNC\server\share\...`.
// Returns the plain form (`C:\...`, `\\server\share\...`) when that form, and the name
// that `nameBeside` makes from it (a temporary name beside the file), stay within
// MAX_PATH, the limit of plain paths; otherwise, and for a volume without a drive
// letter (`\\?\Volume{...}\...`), returns `finalPath` as it stands.
std::wstring win32PathForm(const std::wstring& finalPath,
                           const std::function<std::wstring(const std::wstring&)>& nameBeside);
