#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "atomicFilePlatform.h"
#include "fixedNames.h"
#include "win32Path.h"

namespace {

// A drive path of exactly `length` characters.
std::wstring drivePath(std::size_t length) {
    // The fixed parts take 7 + 4 characters, so length must be at least 11 or the unsigned
    // subtraction wraps; drivePath(40) gets 29 letters.
    std::wstring path = L"C:\\xml\\";
    path += std::wstring(length - path.size() - 4, L'a');
    return path + L".xml";
}

using NameBeside = std::function<std::wstring(const std::wstring&)>;

TEST(Win32PathForm, CountsTheTemporaryNameInTheChoiceOfTheLongForm) {
    const std::wstring prefix = L"\\\\?\\";
    // The name that the replace really makes beside the file.
    const NameBeside temporary = [](const std::wstring& plain) {
        return temporaryNameBeside(plain).wstring();
    };
    // Returns the path unchanged, so the path's own length decides: 259 characters become plain,
    // 260 keep the prefix.
    const NameBeside none = [](const std::wstring& plain) { return plain; };
    // Holds for every row only while the appended length does not depend on the target.
    const std::size_t added = temporary(L"x").size() - 1;
    struct Case {
        const char* name;
        std::wstring finalPath;
        NameBeside nameBeside;
        std::wstring expected;
    };
    const std::wstring share = L"\\\\?\\UNC\\server\\share\\xml\\stany_quelso.xml";
    // Without its prefix this would read as a relative path, so it must come back unchanged.
    const std::wstring volume = L"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\a.xml";
    const Case cases[] = {
        {"ShortDrivePath", prefix + drivePath(40), temporary, drivePath(40)},
        {"ShortSharePath", share, temporary, L"\\\\server\\share\\xml\\stany_quelso.xml"},
        // The temporary name beside this final path has 259 characters: the longest a
        // plain path may be.
        {"TemporaryNameJustFits", prefix + drivePath(259 - added), temporary,
         drivePath(259 - added)},
        // One character more, and only the temporary name is too long.
        {"TemporaryNameTooLong", prefix + drivePath(260 - added), temporary,
         prefix + drivePath(260 - added)},
        {"FinalPathItselfTooLong", prefix + drivePath(260), temporary, prefix + drivePath(260)},
        {"NothingAppended", prefix + drivePath(259), none, drivePath(259)},
        {"NothingAppendedTooLong", prefix + drivePath(260), none, prefix + drivePath(260)},
        {"VolumeWithoutDriveLetter", volume, temporary, volume},
        {"AlreadyPlain", drivePath(40), temporary, drivePath(40)},
        {"PrefixWithoutPath", prefix + L"C:", temporary, prefix + L"C:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win32PathForm(c.finalPath, c.nameBeside), c.expected);
    }
}

TEST(TemporaryName, IsTheTargetTheMarkerAndRandomDigits) {
    const std::string target = STOCK_TRIM_STOCK_NAME;
    const std::string marker = STOCK_TRIM_TEMPORARY_MARKER;
    const std::string name = temporaryNameBeside(target).string();
    // Fatal on mismatch, because substr below throws if the name is shorter than its offset.
    ASSERT_EQ(name.size(), target.size() + marker.size() + STOCK_TRIM_TEMPORARY_DIGITS) << name;
    EXPECT_EQ(name.substr(0, target.size() + marker.size()), target + marker);
    for (const char digit : name.substr(target.size() + marker.size())) {
        // isxdigit also accepts A to F, so the second check limits letters to lowercase.
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(digit)) &&
                    !std::isupper(static_cast<unsigned char>(digit)))
            << name;
    }
    EXPECT_NE(temporaryNameBeside(target), temporaryNameBeside(target));
}

}  // namespace
