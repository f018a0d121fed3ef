// The Windows steps of the safe replace, through the C runtime and the Win32 API.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "atomicFile.h"
#include "atomicFilePlatform.h"
#include "finalPath.h"
#include "fixedNames.h"
#include "heldFile.h"
#include "win32Calls.h"

namespace fs = std::filesystem;

namespace {

// Hidden, System and Not-content-indexed are the user's choices and stay. Archive is
// set, as on any file whose content changed, so that a backup takes the new content.
// A read-only file never gets this far: it is not replaced. False when they could
// not be read or set: a hidden file would otherwise be shown.
bool copyFileAttributes(const fs::path& target, const fs::path& temporary) {
    const DWORD kept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD old = WIN32_CALL(GetFileAttributesW)(target.c_str());
    return old != INVALID_FILE_ATTRIBUTES &&
           ((old & kept) == 0 ||
            WIN32_CALL(SetFileAttributesW)(temporary.c_str(),
                                           (old & kept) | FILE_ATTRIBUTE_ARCHIVE) != 0);
}

// Whether a failed call to read or set access rules says only that the file system
// keeps none (FAT): the new file is then no more open than the old one.
bool keepsNoRules(DWORD error) {
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// Reads the security descriptor of `target` with the given parts into `descriptor`;
// false on failure, with the error in GetLastError().
bool securityOf(const fs::path& target, SECURITY_INFORMATION parts, std::vector<char>& descriptor) {
    DWORD size = 0;
    if (!WIN32_CALL(GetFileSecurityW)(target.c_str(), parts, nullptr, 0, &size) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return false;
    }
    descriptor.resize(size);
    return size != 0 &&
           WIN32_CALL(GetFileSecurityW)(target.c_str(), parts, descriptor.data(), size, &size) != 0;
}

// The owner, group and access rules (DACL) of `target`, copied as they stand: the
// entries inherited from the folder are the same for the temporary file beside it,
// and a file that refuses inheritance keeps refusing it. Only a user with the right
// to restore files may give a file to someone else, so where the owner is refused
// the rules go alone. The temporary file then grants the same rights as the old one,
// deleting it included, so it can be renamed or removed whenever the old file could
// be replaced. False when the rules could not be read or set: the new file would
// then have the folder's, which may open it to more users. A file system that keeps
// no rules (FAT) is no failure.
bool copySecurity(const fs::path& target, const fs::path& temporary) {
    const SECURITY_INFORMATION all =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    std::vector<char> descriptor;
    if (!securityOf(target, all, descriptor)) {
        return keepsNoRules(GetLastError());
    }
    if (WIN32_CALL(SetFileSecurityW)(temporary.c_str(), all, descriptor.data()) ||
        WIN32_CALL(SetFileSecurityW)(temporary.c_str(), DACL_SECURITY_INFORMATION,
                                     descriptor.data())) {
        return true;
    }
    return keepsNoRules(GetLastError());
}

// The read-only attribute, then the access rules, which Windows weighs when the file
// is opened for writing (Windows refuses that open to a read-only file too, but
// Wine run as root does not); the open changes nothing. Another program holding the
// file without sharing it is no refusal: the check waits for it as the rename does,
// and a file still held after that is left to the rename to decide.
bool userMayWrite(const fs::path& target) {
    const DWORD attributes = WIN32_CALL(GetFileAttributesW)(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return false;
    }
    const bool opened = retryWhileHeld(
        [&] {
            const HANDLE file =
                WIN32_CALL(CreateFileW)(target.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                return false;
            }
            CloseHandle(file);
            return true;
        },
        isSharingViolation);
    return opened || GetLastError() == ERROR_SHARING_VIOLATION;
}

// The temporary file, held open from its creation to its rename. It is opened
// without sharing, so no other program can open it (and so keep the tool from
// renaming or deleting it) meanwhile.
struct TemporaryFile {
    fs::path name;
    HANDLE handle = INVALID_HANDLE_VALUE;
};

// Creates a new temporary file beside `target`; false on failure.
bool createTemporary(const fs::path& target, TemporaryFile& temporary) {
    const int result = createWithFreshName(target, temporary.name, [&](const fs::path& name) {
        temporary.handle = WIN32_CALL(CreateFileW)(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (temporary.handle != INVALID_HANDLE_VALUE) {
            return 0;
        }
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
        return -1;
    });
    return result == 0;
}

// Marks the open file to be deleted once its last handle is closed, or clears the
// mark; false if the file system refuses.
bool setDeleteOnClose(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return WIN32_CALL(SetFileInformationByHandle)(file, FileDispositionInfo, &disposition,
                                                  sizeof disposition) != 0;
}

// Writes the content through a C stream over a duplicate of `file`, which the
// stream closes; `file` itself stays open.
bool writeThroughDuplicate(HANDLE file, const std::function<void(std::FILE*)>& writeContent) {
    HANDLE duplicate = nullptr;
    if (!WIN32_CALL(DuplicateHandle)(GetCurrentProcess(), file, GetCurrentProcess(), &duplicate, 0,
                                     FALSE, DUPLICATE_SAME_ACCESS)) {
        return false;
    }
    const int fd =
        WIN32_CALL(_open_osfhandle)(reinterpret_cast<intptr_t>(duplicate), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(duplicate);
        return false;
    }
    std::FILE* stream = WIN32_CALL(_fdopen)(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
        return false;
    }
    const bool written = writeAndFlush(stream, writeContent);
    const bool closed = WIN32_CALL(fclose)(stream) == 0;
    return written && closed;
}

// Renames the open file over `target`, replacing it. A file marked for deletion
// (`marked`) has the mark cleared for each attempt and set again after a refused
// one, so that a run stopped while it waits for another program leaves nothing.
bool renameThrough(HANDLE file, const fs::path& target, bool marked) {
    const std::wstring& name = target.native();
    const std::size_t nameOffset = offsetof(FILE_RENAME_INFO, FileName);
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    // Room for the name and its terminating NUL, at least the structure's own size.
    std::vector<char> buffer(std::max(sizeof(FILE_RENAME_INFO), nameOffset + nameBytes + 2));
    FILE_RENAME_INFO* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(buffer.data() + nameOffset, name.c_str(), nameBytes + 2);
    return retryWhileHeld([&] {
        if (marked && !setDeleteOnClose(file, false)) {
            return false;
        }
        if (WIN32_CALL(SetFileInformationByHandle)(file, FileRenameInfo, rename,
                                                   static_cast<DWORD>(buffer.size())) != 0) {
            return true;
        }
        const DWORD error = GetLastError();
        if (marked) {
            setDeleteOnClose(file, true);
        }
        SetLastError(error);
        return false;
    });
}

void removeFile(const fs::path& name) {
    retryWhileHeld([&] { return WIN32_CALL(DeleteFileW)(name.c_str()) != 0; });
}

// Deletes the temporary file and closes it.
void discard(TemporaryFile& temporary) {
    const bool marked = setDeleteOnClose(temporary.handle, true);
    CloseHandle(temporary.handle);
    if (!marked) {
        removeFile(temporary.name);
    }
}

// Calls `use` with the file `name` opened without sharing, unless another program
// holds it open. Every run holds its temporary file open without sharing from its
// creation to its rename or deletion, so a file that can be opened without sharing is
// no running replace's. A link is never followed: the name itself is opened, and a
// file reached through a link all the same (a Unix one, which Wine follows and does
// not show as a link) has another final path, and is left out.
void withUnheld(const fs::path& name, const std::function<void(HANDLE)>& use) {
    const HANDLE file = WIN32_CALL(CreateFileW)(name.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    if (isFinalPathOf(file, name)) {
        use(file);
    }
    CloseHandle(file);
}

// Calls `use` with each temporary file that earlier runs left beside `target` (a
// power cut during the write, a run killed before it marked its file) and no run
// holds, as withUnheld opens it. Any other file is left out, a link or a folder of
// that name too: a replace makes neither.
void forEachLeftover(const fs::path& target, const std::function<void(HANDLE)>& use) {
    fs::path pattern = target;
    pattern += L"" STOCK_TRIM_TEMPORARY_MARKER "*";
    WIN32_FIND_DATAW found;
    const HANDLE search = WIN32_CALL(FindFirstFileW)(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const DWORD notTemporary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((found.dwFileAttributes & notTemporary) == 0 &&
            isTemporaryNameFor(fs::path(found.cFileName), target)) {
            withUnheld(target.parent_path() / found.cFileName, use);
        }
    } while (WIN32_CALL(FindNextFileW)(search, &found));
    FindClose(search);
}

// Deletes the temporary files that earlier runs left beside `target` and no run
// holds. Best effort: a file that cannot be deleted stays, and the replace goes on.
void deleteLeftovers(const fs::path& target) {
    forEachLeftover(target, [](HANDLE file) { setDeleteOnClose(file, true); });
}

// The file that the replace of `path` writes beside, as it names it; false when
// Windows cannot name it.
bool resolveTarget(const std::string& path, fs::path& target) {
    return resolveFinalPath(
        path, [](const std::wstring& plain) { return temporaryNameBeside(plain).wstring(); },
        target);
}

// Enables or disables privilege `name` where the process's token holds it; true if
// its state changed.
bool adjustPrivilege(const wchar_t* name, bool enable) {
    HANDLE token = nullptr;
    if (!WIN32_CALL(OpenProcessToken)(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                                      &token)) {
        return false;
    }
    TOKEN_PRIVILEGES wanted = {};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    TOKEN_PRIVILEGES previous = {};
    DWORD previousSize = 0;
    // AdjustTokenPrivileges succeeds for a privilege the token does not hold, and
    // says so only through the last error. The previous state lists what changed
    // (Wine lists the privilege even when it did not change).
    const DWORD wantedState = wanted.Privileges[0].Attributes;
    const bool changed =
        WIN32_CALL(LookupPrivilegeValueW)(nullptr, name, &wanted.Privileges[0].Luid) &&
        WIN32_CALL(AdjustTokenPrivileges)(token, FALSE, &wanted, sizeof previous, &previous,
                                          &previousSize) &&
        GetLastError() == ERROR_SUCCESS && previous.PrivilegeCount == 1 &&
        (previous.Privileges[0].Attributes & SE_PRIVILEGE_ENABLED) != wantedState;
    CloseHandle(token);
    return changed;
}

// The owner and rules of `target` for the temporary file. Giving a file to another
// owner takes the restore privilege, which an administrator's token holds but does
// not enable. False when the rules could not be set.
bool copySecurityAsRestorer(const fs::path& target, const fs::path& temporary) {
    const bool enabled = adjustPrivilege(L"SeRestorePrivilege", true);
    const bool copied = copySecurity(target, temporary);
    if (enabled) {
        adjustPrivilege(L"SeRestorePrivilege", false);
    }
    return copied;
}

}  // namespace

bool flushToDisk(std::FILE* stream) {
    return WIN32_CALL(fflush)(stream) == 0 && WIN32_CALL(_commit)(_fileno(stream)) == 0;
}

// The space that deleting a leftover frees is what the file system allocated to it,
// as Linux counts its blocks; one whose size cannot be read counts for nothing.
std::uintmax_t leftoverRoom(const std::string& path) {
    fs::path target;
    std::uintmax_t room = 0;
    if (resolveTarget(path, target)) {
        forEachLeftover(target, [&room](HANDLE file) {
            FILE_STANDARD_INFO info = {};
            if (WIN32_CALL(GetFileInformationByHandleEx)(file, FileStandardInfo, &info,
                                                         sizeof info) != 0 &&
                info.AllocationSize.QuadPart > 0) {
                room += static_cast<std::uintmax_t>(info.AllocationSize.QuadPart);
            }
        });
    }
    return room;
}

bool replaceFileAtomically(const std::string& path,
                           const std::function<void(std::FILE*)>& writeContent) {
    fs::path target;
    if (!resolveTarget(path, target) || !userMayWrite(target)) {
        return false;
    }
    deleteLeftovers(target);
    TemporaryFile temporary;
    if (!createTemporary(target, temporary)) {
        return false;
    }
    // The old file's attributes, owner and rules come before any content, set by name:
    // a file marked for deletion can no longer be opened, not even for that. The
    // attributes go first, since the copied rules might not let the tool set them.
    if (!copyFileAttributes(target, temporary.name) ||
        !copySecurityAsRestorer(target, temporary.name)) {
        discard(temporary);
        return false;
    }
    // Until the rename, a run that is killed leaves nothing: Windows deletes a marked
    // file when its last handle is closed, also at the end of its process. A file
    // system that cannot mark it still gets the new content.
    const bool marked = setDeleteOnClose(temporary.handle, true);
    if (!writeThroughDuplicate(temporary.handle, writeContent) ||
        !renameThrough(temporary.handle, target, marked)) {
        discard(temporary);
        return false;
    }
    CloseHandle(temporary.handle);
    return true;
}
