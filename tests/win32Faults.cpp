// Makes chosen Win32 and C runtime calls of the tool fail, for the Windows tests of
// the safe replace: the counterpart of faultInjection.c, which Windows cannot preload.
// It defines the table of calls (win32Calls.h) of a build made with
// STOCK_TRIM_WIN32_FAULTS, and only that build links it; the release build calls the
// system directly. The environment of the process says what fails:
//
//   STOCK_TRIM_FAIL        entries STEP[:ERROR[:SKIP[:TIMES]]] separated by commas:
//                          once SKIP calls of STEP (default 0) went through, the next
//                          TIMES of them (default: every later one) fail with ERROR
//                          (a Win32 error code, by default ERROR_WRITE_FAULT, 29).
//                          STEP:ERROR:N-1:1 fails the N-th call alone.
//   STOCK_TRIM_FAIL_PATH   only calls on a file whose path holds this text count; calls
//                          on no file (the privilege calls, FindNextFileW) count only
//                          when it is unset or empty
//   STOCK_TRIM_TRACE       a file to which the steps seen are appended, one a line
//
// The steps are the calls' names (every call of win32Calls.h), with two of them
// told apart: SetFileInformationByHandle/FileDispositionInfo (the delete mark, set or
// cleared) and SetFileInformationByHandle/FileRenameInfo (the rename); and write, a
// stream from _fdopen on which every write fails, as a write to a full disk does. The
// trace gives SetFileAttributesW with the attributes set. The rename is passed on with
// its name as Windows reads it, FileNameLength bytes long (Wine reads it up to its
// terminating NUL instead), so a length that is wrong shows under Wine too.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32Calls.h"

namespace {

std::string narrow(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], size, nullptr, nullptr);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string pathOfHandle(HANDLE file) {
    wchar_t name[4096];
    const DWORD length = GetFinalPathNameByHandleW(file, name, 4096, FILE_NAME_NORMALIZED);
    return length == 0 || length >= 4096 ? std::string() : narrow(name);
}

std::string pathOfDescriptor(int fd) {
    const intptr_t handle = _get_osfhandle(fd);
    return handle == -1 ? std::string() : pathOfHandle(reinterpret_cast<HANDLE>(handle));
}

bool counts(const std::string& path) {
    const char* only = std::getenv("STOCK_TRIM_FAIL_PATH");
    return only == nullptr || path.find(only) != std::string::npos;
}

void traceLine(const std::string& step) {
    const char* trace = std::getenv("STOCK_TRIM_TRACE");
    if (trace == nullptr) {
        return;
    }
    if (std::FILE* out = std::fopen(trace, "ab")) {
        std::fprintf(out, "%s\n", step.c_str());
        std::fclose(out);
    }
}

// Whether this call of `step` on the file at `path` fails, and with which error.
// Each call that counts is written to the trace, with `detail` after its name.
bool shouldFail(const std::string& step, const std::string& path, DWORD& error,
                const std::string& detail = std::string()) {
    if (!counts(path)) {
        return false;
    }
    traceLine(detail.empty() ? step : step + " " + detail);
    static long seen[64];
    const char* entries = std::getenv("STOCK_TRIM_FAIL");
    int index = 0;
    for (const char* entry = entries; entry != nullptr && *entry != '\0' && index < 64; ++index) {
        const char* end = std::strchr(entry, ',');
        const std::string text(
            entry, end != nullptr ? static_cast<std::size_t>(end - entry) : std::strlen(entry));
        entry = end != nullptr ? end + 1 : nullptr;
        const std::size_t colon = text.find(':');
        if (text.substr(0, colon) != step) {
            continue;
        }
        // The fields after the step: error, skip, times.
        long fields[3] = {ERROR_WRITE_FAULT, 0, -1};
        std::size_t at = colon;
        for (long& field : fields) {
            if (at == std::string::npos) {
                break;
            }
            field = std::atol(text.c_str() + at + 1);
            at = text.find(':', at + 1);
        }
        error = static_cast<DWORD>(fields[0]);
        const long call = seen[index]++;
        if (call >= fields[1] && (fields[2] < 0 || call < fields[1] + fields[2])) {
            return true;
        }
    }
    return false;
}

bool failsWin32(const std::string& step, const std::string& path,
                const std::string& detail = std::string()) {
    DWORD error = 0;
    if (!shouldFail(step, path, error, detail)) {
        return false;
    }
    SetLastError(error);
    return true;
}

bool failsRuntime(const std::string& step, const std::string& path) {
    DWORD error = 0;
    if (!shouldFail(step, path, error)) {
        return false;
    }
    errno = EIO;
    return true;
}

HANDLE WINAPI createFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags, HANDLE model) {
    if (failsWin32("CreateFileW", narrow(name))) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(name, access, share, security, disposition, flags, model);
}

// Windows takes FileNameLength bytes of the new name; Wine reads the name up to its
// NUL. The rename goes on with the name cut as Windows would cut it.
BOOL renameAsWindowsReads(HANDLE file, const FILE_RENAME_INFO* given, DWORD size) {
    const std::size_t nameOffset = offsetof(FILE_RENAME_INFO, FileName);
    if (size < nameOffset || given->FileNameLength > size - nameOffset ||
        given->FileNameLength % sizeof(wchar_t) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<char> copy(
        std::max(sizeof(FILE_RENAME_INFO), nameOffset + given->FileNameLength + sizeof(wchar_t)));
    std::memcpy(copy.data(), given, nameOffset + given->FileNameLength);
    std::memset(copy.data() + nameOffset + given->FileNameLength, 0, sizeof(wchar_t));
    return SetFileInformationByHandle(file, FileRenameInfo, copy.data(),
                                      static_cast<DWORD>(copy.size()));
}

BOOL WINAPI setFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                               DWORD size) {
    const char* what = kind == FileDispositionInfo ? "/FileDispositionInfo"
                       : kind == FileRenameInfo    ? "/FileRenameInfo"
                                                   : "/other";
    if (failsWin32(std::string("SetFileInformationByHandle") + what, pathOfHandle(file))) {
        return FALSE;
    }
    if (kind == FileRenameInfo) {
        return renameAsWindowsReads(file, static_cast<const FILE_RENAME_INFO*>(information), size);
    }
    return SetFileInformationByHandle(file, kind, information, size);
}

BOOL WINAPI getFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                               DWORD size) {
    if (failsWin32("GetFileInformationByHandleEx", pathOfHandle(file))) {
        return FALSE;
    }
    return GetFileInformationByHandleEx(file, kind, information, size);
}

BOOL WINAPI getFileSecurity(LPCWSTR name, SECURITY_INFORMATION parts,
                            PSECURITY_DESCRIPTOR descriptor, DWORD size, LPDWORD needed) {
    if (failsWin32("GetFileSecurityW", narrow(name))) {
        return FALSE;
    }
    return GetFileSecurityW(name, parts, descriptor, size, needed);
}

BOOL WINAPI setFileSecurity(LPCWSTR name, SECURITY_INFORMATION parts,
                            PSECURITY_DESCRIPTOR descriptor) {
    if (failsWin32("SetFileSecurityW", narrow(name))) {
        return FALSE;
    }
    return SetFileSecurityW(name, parts, descriptor);
}

DWORD WINAPI getFileAttributes(LPCWSTR name) {
    if (failsWin32("GetFileAttributesW", narrow(name))) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesW(name);
}

BOOL WINAPI setFileAttributes(LPCWSTR name, DWORD attributes) {
    char given[16];
    std::snprintf(given, sizeof given, "0x%lx", attributes);
    if (failsWin32("SetFileAttributesW", narrow(name), given)) {
        return FALSE;
    }
    return SetFileAttributesW(name, attributes);
}

DWORD WINAPI getFinalPathName(HANDLE file, LPWSTR name, DWORD size, DWORD flags) {
    if (failsWin32("GetFinalPathNameByHandleW", pathOfHandle(file))) {
        return 0;
    }
    return GetFinalPathNameByHandleW(file, name, size, flags);
}

BOOL WINAPI getDiskFreeSpace(LPCWSTR folder, PULARGE_INTEGER available, PULARGE_INTEGER total,
                             PULARGE_INTEGER free) {
    if (failsWin32("GetDiskFreeSpaceExW", narrow(folder))) {
        return FALSE;
    }
    return GetDiskFreeSpaceExW(folder, available, total, free);
}

BOOL WINAPI openProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    if (failsWin32("OpenProcessToken", std::string())) {
        return FALSE;
    }
    return OpenProcessToken(process, access, token);
}

BOOL WINAPI lookupPrivilegeValue(LPCWSTR system, LPCWSTR name, PLUID value) {
    if (failsWin32("LookupPrivilegeValueW", std::string())) {
        return FALSE;
    }
    return LookupPrivilegeValueW(system, name, value);
}

BOOL WINAPI adjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state,
                                  DWORD size, PTOKEN_PRIVILEGES previous, PDWORD previousSize) {
    if (failsWin32("AdjustTokenPrivileges", std::string())) {
        return FALSE;
    }
    return AdjustTokenPrivileges(token, disableAll, state, size, previous, previousSize);
}

HANDLE WINAPI findFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
    if (failsWin32("FindFirstFileW", narrow(pattern))) {
        return INVALID_HANDLE_VALUE;
    }
    return FindFirstFileW(pattern, found);
}

BOOL WINAPI findNextFile(HANDLE search, LPWIN32_FIND_DATAW found) {
    if (failsWin32("FindNextFileW", std::string())) {
        return FALSE;
    }
    return FindNextFileW(search, found);
}

BOOL WINAPI deleteFile(LPCWSTR name) {
    if (failsWin32("DeleteFileW", narrow(name))) {
        return FALSE;
    }
    return DeleteFileW(name);
}

BOOL WINAPI duplicateHandle(HANDLE fromProcess, HANDLE from, HANDLE toProcess, LPHANDLE to,
                            DWORD access, BOOL inherit, DWORD options) {
    if (failsWin32("DuplicateHandle", pathOfHandle(from))) {
        return FALSE;
    }
    return DuplicateHandle(fromProcess, from, toProcess, to, access, inherit, options);
}

int openDescriptor(intptr_t handle, int flags) {
    if (failsRuntime("_open_osfhandle", pathOfHandle(reinterpret_cast<HANDLE>(handle)))) {
        return -1;
    }
    return _open_osfhandle(handle, flags);
}

std::FILE* fdopenStream(int fd, const char* mode) {
    const std::string path = pathOfDescriptor(fd);
    if (failsRuntime("_fdopen", path)) {
        return nullptr;
    }
    // A stream open for reading only: every write to it fails and sets its error
    // indicator.
    if (failsRuntime("write", path)) {
        return _fdopen(fd, "rb");
    }
    return _fdopen(fd, mode);
}

int flushStream(std::FILE* stream) {
    if (failsRuntime("fflush", pathOfDescriptor(_fileno(stream)))) {
        errno = EIO;
        return EOF;
    }
    return std::fflush(stream);
}

int commit(int fd) {
    if (failsRuntime("_commit", pathOfDescriptor(fd))) {
        return -1;
    }
    return _commit(fd);
}

int closeStream(std::FILE* stream) {
    if (failsRuntime("fclose", pathOfDescriptor(_fileno(stream)))) {
        std::fclose(stream);
        errno = EIO;
        return EOF;
    }
    return std::fclose(stream);
}

}  // namespace

Win32Calls& win32Calls() {
    static Win32Calls calls = {
        createFile,           getFileAttributes,     setFileAttributes,  getFinalPathName,
        getDiskFreeSpace,     getFileSecurity,       setFileSecurity,    openProcessToken,
        lookupPrivilegeValue, adjustTokenPrivileges, findFirstFile,      findNextFile,
        deleteFile,           duplicateHandle,       setFileInformation, getFileInformation,
        openDescriptor,       fdopenStream,          flushStream,        commit,
        closeStream};
    return calls;
}
