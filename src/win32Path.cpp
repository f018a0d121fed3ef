// Choosing between the plain and the long form of a Windows path.

#include "win32Path.h"

#include <cstddef>

#include "textBasics.h"

namespace {

// MAX_PATH counts the terminating NUL.
const std::size_t maxPath = 260;

bool isDriveLetter(wchar_t c) {
    return isAsciiLetter(static_cast<std::uint32_t>(c));
}

}  // namespace

std::wstring win32PathForm(const std::wstring& finalPath,
                           const std::function<std::wstring(const std::wstring&)>& nameBeside) {
    const std::wstring prefix = L"\\\\?\\";
    const std::wstring network = prefix + L"UNC\\";
    std::wstring plain;
    if (finalPath.compare(0, network.size(), network) == 0) {
        // The eight characters of the network prefix give way to two backslashes, so
        // `\\?\UNC\server\share` becomes `\\server\share`.
        plain = L"\\\\" + finalPath.substr(network.size());
    } else if (finalPath.compare(0, prefix.size(), prefix) == 0 &&
               finalPath.size() > prefix.size() + 2 && isDriveLetter(finalPath[prefix.size()]) &&
               finalPath[prefix.size() + 1] == L':') {
        plain = finalPath.substr(prefix.size());
    } else {
        // A volume path ends up here: after the prefix, the V passes as a drive letter, but an o
        // follows it instead of a colon.
        return finalPath;
    }
    // Both lengths may reach 259, since the NUL takes the last place. If `nameBeside` adds 17
    // characters, a plain path of 242 passes and one of 243 keeps the long form.
    return plain.size() < maxPath && nameBeside(plain).size() < maxPath ? plain : finalPath;
}
