// The platform-neutral steps of the safe replace: the temporary name, the write and flush.

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "atomicFilePlatform.h"
#include "fixedNames.h"

namespace fs = std::filesystem;

// Four random bits a digit.
static_assert(STOCK_TRIM_TEMPORARY_DIGITS <= 16, "more digits than one random number holds");

// Appends the marker and random digits to the whole path, so the folder stays that of the target.
// The generator is seeded once and shared by later calls, so each retry from createWithFreshName
// draws a new number.
fs::path temporaryNameBeside(const fs::path& target) {
    static std::random_device seed;
    static std::mt19937_64 random(seed());
    const char* const digits = "0123456789abcdef";
    std::string suffix = STOCK_TRIM_TEMPORARY_MARKER;
    std::uint64_t bits = random();
    // Takes the lowest four bits first: a number ending in 0x3A adds "a", then "3".
    for (int i = 0; i < STOCK_TRIM_TEMPORARY_DIGITS; ++i, bits >>= 4) {
        suffix += digits[bits & 0xF];
    }
    fs::path name = target;
    name += suffix;
    return name;
}

bool isTemporaryNameFor(const fs::path& candidate, const fs::path& target) {
    const fs::path::string_type name = candidate.filename().native();
    fs::path::string_type prefix = target.filename().native();
    prefix += fs::path(STOCK_TRIM_TEMPORARY_MARKER).native();
    // The exact length leaves just the digits for the loop below and rules out the target itself.
    if (name.size() != prefix.size() + STOCK_TRIM_TEMPORARY_DIGITS ||
        name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const auto c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

int createWithFreshName(const fs::path& target, fs::path& name,
                        const std::function<int(const fs::path&)>& create) {
    int result = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryNameBeside(target);
        result = create(name);
        // `create` must leave errno set when it returns a negative result; an error other than
        // EEXIST would only repeat under another name.
        if (result >= 0 || errno != EEXIST) {
            break;
        }
    }
    return result;
}

bool writeAndFlush(std::FILE* stream, const std::function<void(std::FILE*)>& writeContent) {
    writeContent(stream);
    // `writeContent` returns nothing, so a failed write shows only in the stream's error flag,
    // which then skips the flush.
    return std::ferror(stream) == 0 && flushToDisk(stream);
}
