// Waiting for a file that another program holds open on Windows.

#pragma once

#include <windows.h>

#include <functional>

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
