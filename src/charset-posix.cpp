// Character set conversion through glibc's iconv.

#include <iconv.h>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "charset.h"

namespace {

// One conversion descriptor per direction, opened once and closed at exit: opening
// one loads and looks up the converter, which costs far more than converting a
// symbol. The tool runs on one thread.
iconv_t converter(const char* to, const char* from) {
    using Descriptor = std::unique_ptr<void, int (*)(iconv_t)>;
    static std::map<std::pair<std::string, std::string>, Descriptor> opened;
    const auto key = std::make_pair(std::string(to), std::string(from));
    auto found = opened.find(key);
    if (found == opened.end()) {
        const iconv_t descriptor = iconv_open(to, from);
        if (descriptor == reinterpret_cast<iconv_t>(-1)) {
            return descriptor;
        }
        found = opened.emplace(key, Descriptor(descriptor, iconv_close)).first;
    }
    return found->second.get();
}

// `bytes` converted from `from` to `to`; nothing unless every character converts
// exactly. Without "//TRANSLIT" glibc refuses a character that `to` lacks.
std::optional<std::string> convert(std::string_view bytes, const char* from, const char* to) {
    const iconv_t descriptor = converter(to, from);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // Back to the initial state, whatever an earlier failed call left.
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    // An 8-bit character takes at most 3 bytes in UTF-8, a UTF-8 character at most
    // one byte in an 8-bit set; a set that composes or splits characters gets room
    // to spare as well.
    std::string out(4 * bytes.size() + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* next = &out[0];
    std::size_t outLeft = out.size();
    if (iconv(descriptor, &in, &inLeft, &next, &outLeft) != 0 ||
        iconv(descriptor, nullptr, nullptr, &next, &outLeft) != 0 || inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

std::optional<Charset> ansiCharset() {
    return std::nullopt;
}

std::optional<std::string> convertToUtf8(std::string_view bytes, const Charset& from) {
    return convert(bytes, from.iconvName, "UTF-8");
}

std::optional<std::string> convertFromUtf8(std::string_view utf8, const Charset& to) {
    return convert(utf8, "UTF-8", to.iconvName);
}
