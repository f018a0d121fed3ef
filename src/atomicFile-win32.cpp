// The Windows steps of the safe replace, through the C runtime and the Win32 API.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "atomicFile.h"
#include "atomicFilePlatform.h"

namespace fs = std::filesystem;

namespace {

// GetFinalPathNameByHandleW names a file as `\\?\C:\...` or `\\?\UNC\server\share\...`.
// The plain forms are what the C runtime and fs::path handle best. A name too long
// for them, and one of a volume without a drive letter (`\\?\Volume{...}\...`), keep
// the prefix, which the Win32 calls below accept.
std::wstring withoutLongPathPrefix(const std::wstring& name) {
    const std::wstring prefix = L"\\\\?\\";
    const std::wstring network = prefix + L"UNC\\";
    std::wstring plain = name;
    if (name.compare(0, network.size(), network) == 0) {
        plain = L"\\\\" + name.substr(network.size());
    } else if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size() + 2 &&
               iswalpha(name[prefix.size()]) && name[prefix.size() + 1] == L':') {
        plain = name.substr(prefix.size());
    }
    return plain.size() < MAX_PATH ? plain : name;
}

// The final path of the open file, links and mapped drives resolved, in the form
// that `flags` give; empty on failure.
std::wstring finalPathOf(HANDLE file, DWORD flags) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, &name[0], static_cast<DWORD>(name.size()), flags);
        if (length == 0) {
            return std::wstring();
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(length);  // the size needed, the terminating NUL included
    }
}

// A virus scanner, the search indexer or a sync client (OneDrive) often holds a file
// open for a moment right after it was written or replaced, and Windows then
// refuses to rename or delete it. Runs `step` until it succeeds, retrying for about
// a second while the refusal is one of those.
bool retryWhileHeld(const std::function<bool()>& step) {
    const int attempts = 21;
    const DWORD pause = 50;  // milliseconds
    for (int attempt = 1;; ++attempt) {
        if (step()) {
            return true;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            attempt == attempts) {
            return false;
        }
        Sleep(pause);
    }
}

// Hidden, System and Not-content-indexed are the user's choices and stay. Archive is
// set, as on any file whose content changed, so that a backup takes the new content.
// A read-only file never gets this far: it is not replaced.
void copyFileAttributes(const fs::path& target, const fs::path& temporary) {
    const DWORD kept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD old = GetFileAttributesW(target.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & kept) != 0) {
        SetFileAttributesW(temporary.c_str(), (old & kept) | FILE_ATTRIBUTE_ARCHIVE);
    }
}

// The security descriptor of `target` with the given parts; empty on failure.
std::vector<char> securityOf(const fs::path& target, SECURITY_INFORMATION parts) {
    DWORD size = 0;
    GetFileSecurityW(target.c_str(), parts, nullptr, 0, &size);
    std::vector<char> descriptor(size);
    if (size == 0 || !GetFileSecurityW(target.c_str(), parts, descriptor.data(), size, &size)) {
        descriptor.clear();
    }
    return descriptor;
}

// The owner, group and access rules (DACL) of `target`, copied as they stand: the
// entries inherited from the folder are the same for the temporary file beside it,
// and a file that refuses inheritance keeps refusing it. Only a user with the right
// to restore files may give a file to someone else, so where the owner is refused
// the rules go alone. The temporary file then grants the same rights as the old one,
// deleting it included, so it can be renamed or removed whenever the old file could
// be replaced.
void copySecurity(const fs::path& target, const fs::path& temporary) {
    const SECURITY_INFORMATION all =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    std::vector<char> descriptor = securityOf(target, all);
    if (descriptor.empty()) {
        return;
    }
    if (!SetFileSecurityW(temporary.c_str(), all, descriptor.data())) {
        SetFileSecurityW(temporary.c_str(), DACL_SECURITY_INFORMATION, descriptor.data());
    }
}

// libstdc++'s fs::canonical does not follow links on Windows; the file system itself
// names the file that a path ends at.
bool resolveTarget(const std::string& path, fs::path& target) {
    const HANDLE file = CreateFileW(fs::u8path(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Some network file systems cannot give the normalized name (letter case and
    // short names resolved), but the name as opened has the links resolved all the
    // same; a volume mounted in a folder has no drive letter, only its GUID name.
    const DWORD forms[] = {FILE_NAME_NORMALIZED | VOLUME_NAME_DOS,
                           FILE_NAME_OPENED | VOLUME_NAME_DOS,
                           FILE_NAME_NORMALIZED | VOLUME_NAME_GUID};
    std::wstring name;
    for (const DWORD form : forms) {
        if (name.empty()) {
            name = finalPathOf(file, form);
        }
    }
    CloseHandle(file);
    if (name.empty()) {
        return false;
    }
    target = withoutLongPathPrefix(name);
    return true;
}

bool userMayWrite(const fs::path& target) {
    return _waccess(target.c_str(), 2) == 0;
}

// Opens a file that did not exist before, for writing in binary mode; -1 on failure.
int createExclusive(const fs::path& name) {
    int fd = -1;
    _wsopen_s(&fd, name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
              _SH_DENYRW, _S_IREAD | _S_IWRITE);
    return fd;
}

void removeFile(const fs::path& name) {
    retryWhileHeld([&] { return DeleteFileW(name.c_str()) != 0; });
}

}  // namespace

bool flushToDisk(std::FILE* stream) {
    return std::fflush(stream) == 0 && _commit(_fileno(stream)) == 0;
}

// The C runtime's rename refuses to replace an existing file; MoveFileExW does not.
bool renameOver(const fs::path& from, const fs::path& to) {
    return retryWhileHeld([&] {
        return MoveFileExW(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
}

void syncFolder(const fs::path& /*folder*/) {}

bool replaceFileAtomically(const std::string& path,
                           const std::function<void(std::FILE*)>& writeContent) {
    fs::path target;
    if (!resolveTarget(path, target) || !userMayWrite(target)) {
        return false;
    }
    fs::path temporary;
    const int fd = createWithFreshName(target, temporary, createExclusive);
    if (fd < 0) {
        return false;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
        removeFile(temporary);
        return false;
    }
    if (!writeAndClose(stream, writeContent)) {
        removeFile(temporary);
        return false;
    }
    // Attributes first: the copied access rules might not let the tool change them.
    copyFileAttributes(target, temporary);
    copySecurity(target, temporary);
    if (!renameOver(temporary, target)) {
        removeFile(temporary);
        return false;
    }
    return true;
}
