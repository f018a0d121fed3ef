// The Win32 and C runtime calls of the reads and the replace, direct or through a table.

#pragma once

// The Win32 and C runtime calls of the Windows files through which the stock file
// and the list are opened, the room for the new file is asked and the stock file is
// replaced, named where they are made as WIN32_CALL(name): every such call whose
// result the tool looks at. Those whose result it does not look at (CloseHandle,
// FindClose, _close) and those that cannot fail here (GetLastError, SetLastError,
// GetCurrentProcess, Sleep, CompareStringOrdinal) are called directly; so are the
// reads' fread and fclose, in code that Linux shares, where the fault tests make them
// fail. The release build calls each of them directly. A build for the fault tests
// (STOCK_TRIM_WIN32_FAULTS) calls them through a table that the tests' fault library
// defines and may fill with stand-ins that fail, so that every step can be made to
// fail in turn.
#include <io.h>
#include <windows.h>

#include <cstdio>

#if defined(STOCK_TRIM_WIN32_FAULTS)

struct Win32Calls {
    decltype(&::CreateFileW) CreateFileW;
    decltype(&::GetFileAttributesW) GetFileAttributesW;
    decltype(&::SetFileAttributesW) SetFileAttributesW;
    decltype(&::GetFinalPathNameByHandleW) GetFinalPathNameByHandleW;
    decltype(&::GetDiskFreeSpaceExW) GetDiskFreeSpaceExW;
    decltype(&::GetFileSecurityW) GetFileSecurityW;
    decltype(&::SetFileSecurityW) SetFileSecurityW;
    decltype(&::OpenProcessToken) OpenProcessToken;
    decltype(&::LookupPrivilegeValueW) LookupPrivilegeValueW;
    decltype(&::AdjustTokenPrivileges) AdjustTokenPrivileges;
    decltype(&::FindFirstFileW) FindFirstFileW;
    decltype(&::FindNextFileW) FindNextFileW;
    decltype(&::DeleteFileW) DeleteFileW;
    decltype(&::DuplicateHandle) DuplicateHandle;
    decltype(&::SetFileInformationByHandle) SetFileInformationByHandle;
    decltype(&::GetFileInformationByHandleEx) GetFileInformationByHandleEx;
    decltype(&::_open_osfhandle) _open_osfhandle;
    decltype(&::_fdopen) _fdopen;
    decltype(&::fflush) fflush;
    decltype(&::_commit) _commit;
    decltype(&::fclose) fclose;
};

// The table, defined by the fault library linked into that build.
Win32Calls& win32Calls();

#define WIN32_CALL(name) (win32Calls().name)

#else

#define WIN32_CALL(name) ::name

#endif
