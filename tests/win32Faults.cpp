// Makes chosen Win32 and C runtime calls of the tool fail, for the Windows tests of
// the safe replace: the counterpart of faultInjection.c, which Windows cannot preload.
// It defines the table of calls (win32Calls.h) of a build made with
// STOCK_TRIM_WIN32_FAULTS, and only that build links it; the release build calls the
// system directly. The environment of the process says what fails:
//
//   STOCK_TRIM_FAIL        entries STEP[:ERROR[:SKIP]] separated by commas: the
//                          calls of STEP fail with ERROR (a Win32 error code, by
//                          default ERROR_WRITE_FAULT, 29) once SKIP of them (default
//                          0) went through
//   STOCK_TRIM_FAIL_PATH   only calls on a file whose path holds this text count
//   STOCK_TRIM_TRACE       a file to which the steps seen are appended, one a line
//
// The steps are the calls' names: CreateFileW, GetFileSecurityW, SetFileSecurityW,
// SetFileAttributesW, _fdopen, _commit and fclose; SetFileInformationByHandle/FileDispositionInfo
// (the delete mark, set or cleared) and SetFileInformationByHandle/FileRenameInfo (the rename); and
// write, a stream from _fdopen on which every write fails, as a write to a full disk does. The
// trace gives SetFileAttributesW with the attributes set.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    static int seen[64];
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
        error = ERROR_WRITE_FAULT;
        int skip = 0;
        if (colon != std::string::npos) {
            const std::size_t second = text.find(':', colon + 1);
            error = static_cast<DWORD>(std::atoi(text.substr(colon + 1, second).c_str()));
            skip = second != std::string::npos ? std::atoi(text.c_str() + second + 1) : 0;
        }
        if (seen[index]++ >= skip) {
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

BOOL WINAPI setFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                               DWORD size) {
    const char* what = kind == FileDispositionInfo ? "/FileDispositionInfo"
                       : kind == FileRenameInfo    ? "/FileRenameInfo"
                                                   : "/other";
    if (failsWin32(std::string("SetFileInformationByHandle") + what, pathOfHandle(file))) {
        return FALSE;
    }
    return SetFileInformationByHandle(file, kind, information, size);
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

BOOL WINAPI setFileAttributes(LPCWSTR name, DWORD attributes) {
    char given[16];
    std::snprintf(given, sizeof given, "0x%lx", attributes);
    if (failsWin32("SetFileAttributesW", narrow(name), given)) {
        return FALSE;
    }
    return SetFileAttributesW(name, attributes);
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
    static Win32Calls calls = {createFile,      setFileInformation, getFileSecurity,
                               setFileSecurity, setFileAttributes,  fdopenStream,
                               commit,          closeStream};
    return calls;
}
