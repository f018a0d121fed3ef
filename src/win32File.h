// Windows file steps that the read, the room check and the replace share: waiting for
// a file that another program holds, and the final path of a file.

#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

// Whether `error` is one that Windows gives while another program holds the file.
bool isHeldError(DWORD error);
bool isSharingViolation(DWORD error);

// A virus scanner, the search indexer or a sync client (OneDrive) often holds a file
// open for a moment right after it was written or replaced, and Windows then
// refuses to open, rename or delete it. Runs `step` until it succeeds, retrying for
// about a second while `held` says that the refusal is one of those; the last error
// stays that of the last attempt.
bool retryWhileHeld(const std::function<bool()>& step,
                    const std::function<bool(DWORD)>& held = isHeldError);

// The file that `path` ends at, links and mapped drives resolved, in the plain form
// while it and the name that `nameBeside` makes from it stay within MAX_PATH (see
// win32PathForm); false when Windows cannot name it.
bool resolveFinalPath(const std::string& path,
                      const std::function<std::wstring(const std::wstring&)>& nameBeside,
                      std::filesystem::path& target);
