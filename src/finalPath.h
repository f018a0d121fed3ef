// The file that a path ends at on Windows, links and mapped drives resolved.

#pragma once

#include <filesystem>
#include <functional>
#include <string>

// The file that `path` ends at, links and mapped drives resolved, in the plain form
// while it and the name that `nameBeside` makes from it stay within MAX_PATH (see
// win32PathForm); false when Windows cannot name it.
bool resolveFinalPath(const std::string& path,
                      const std::function<std::wstring(const std::wstring&)>& nameBeside,
                      std::filesystem::path& target);
