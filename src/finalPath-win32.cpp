// The file that a path ends at, links and mapped drives resolved.

#include "finalPath.h"

#include <windows.h>

#include "win32Calls.h"
#include "win32Path.h"

namespace {

// The final path of the open file, links and mapped drives resolved, in the form
// that `flags` give; empty on failure.
std::wstring finalPathOf(HANDLE file, DWORD flags) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = WIN32_CALL(GetFinalPathNameByHandleW)(
            file, &name[0], static_cast<DWORD>(name.size()), flags);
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

// `path` without the `\\?\` of the long form: `C:\...`, `\\server\share\...`.
std::wstring withoutLongPrefix(const std::wstring& path) {
    const std::wstring prefix = L"\\\\?\\";
    const std::wstring network = prefix + L"UNC\\";
    if (path.compare(0, network.size(), network) == 0) {
        return L"\\\\" + path.substr(network.size());
    }
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

}  // namespace

// libstdc++'s fs::canonical does not follow links on Windows; the file system itself
// names the file that a path ends at.
bool resolveFinalPath(const std::string& path,
                      const std::function<std::wstring(const std::wstring&)>& nameBeside,
                      std::filesystem::path& target) {
    const HANDLE file =
        WIN32_CALL(CreateFileW)(std::filesystem::u8path(path).c_str(), FILE_READ_ATTRIBUTES,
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
    // The plain form where the temporary name beside it fits one too: the C runtime
    // and fs::path handle it best.
    target = win32PathForm(name, nameBeside);
    return true;
}

bool isFinalPathOf(HANDLE file, const std::filesystem::path& path) {
    const std::wstring final =
        withoutLongPrefix(finalPathOf(file, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS));
    const std::wstring given = withoutLongPrefix(path.native());
    return !final.empty() &&
           CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()), given.c_str(),
                                static_cast<int>(given.size()), TRUE) == CSTR_EQUAL;
}
