// The Win32 and C runtime calls of the read and the replace, direct or through a table.

#pragma once

// The Win32 and C runtime calls through which the stock file is read and replaced on
// Windows, named where they are made as WIN32_CALL(name). The release build calls
// each of them directly. A build for the fault tests (STOCK_TRIM_WIN32_FAULTS) calls
// them through a table that the tests' fault library defines and may fill with
// stand-ins that fail, so that every step can be made to fail in turn.
#include <io.h>
#include <windows.h>

#include <cstdio>

#if defined(STOCK_TRIM_WIN32_FAULTS)

struct Win32Calls {
    decltype(&::CreateFileW) CreateFileW;
    decltype(&::SetFileInformationByHandle) SetFileInformationByHandle;
    decltype(&::GetFileSecurityW) GetFileSecurityW;
    decltype(&::SetFileSecurityW) SetFileSecurityW;
    decltype(&::SetFileAttributesW) SetFileAttributesW;
    decltype(&::_fdopen) _fdopen;
    decltype(&::_commit) _commit;
    decltype(&::fclose) fclose;
};

// The table, defined by the fault library linked into that build.
Win32Calls& win32Calls();

#define WIN32_CALL(name) (win32Calls().name)

#else

#define WIN32_CALL(name) ::name

#endif
