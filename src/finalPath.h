// The file that a path ends at on Windows, links and mapped drives resolved.

#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

// The file that `path` ends at, links and mapped drives resolved, in the plain form
// while it and the name that `nameBeside` makes from it stay within MAX_PATH (see
// win32PathForm); false when Windows cannot name it.
bool resolveFinalPath(const std::string& path,
                      const std::function<std::wstring(const std::wstring&)>& nameBeside,
                      std::filesystem::path& target);

// Whether the open `file` is the file that `path` names, and not one that a link
// there points to: its final path is `path`, in either form, letter case ignored.
bool isFinalPathOf(HANDLE file, const std::filesystem::path& path);
