#include <gtest/gtest.h>

#include <string>

#include "atomicFilePlatform.h"
#include "win32Path.h"

namespace {

// A drive path of exactly `length` characters.
std::wstring drivePath(std::size_t length) {
    std::wstring path = L"C:\\xml\\";
    path += std::wstring(length - path.size() - 4, L'a');
    return path + L".xml";
}

TEST(Win32PathForm, CountsTheTemporaryNameInTheChoiceOfTheLongForm) {
    const std::wstring prefix = L"\\\\?\\";
    const std::size_t extra = temporarySuffixLength;
    struct Case {
        const char* name;
        std::wstring finalPath;
        std::size_t extraLength;
        std::wstring expected;
    };
    const std::wstring share = L"\\\\?\\UNC\\server\\share\\xml\\stany_quelso.xml";
    const std::wstring volume = L"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\a.xml";
    const Case cases[] = {
        {"ShortDrivePath", prefix + drivePath(40), extra, drivePath(40)},
        {"ShortSharePath", share, extra, L"\\\\server\\share\\xml\\stany_quelso.xml"},
        // The temporary name beside a final path of 242 characters has 259: the
        // longest a plain path may be.
        {"TemporaryNameJustFits", prefix + drivePath(242), extra, drivePath(242)},
        // From 243 characters on, only the temporary name is too long.
        {"TemporaryNameTooLong", prefix + drivePath(243), extra, prefix + drivePath(243)},
        {"FinalPathItselfTooLong", prefix + drivePath(260), extra, prefix + drivePath(260)},
        {"NothingAppended", prefix + drivePath(259), 0, drivePath(259)},
        {"NothingAppendedTooLong", prefix + drivePath(260), 0, prefix + drivePath(260)},
        {"VolumeWithoutDriveLetter", volume, extra, volume},
        {"AlreadyPlain", drivePath(40), extra, drivePath(40)},
        {"PrefixWithoutPath", prefix + L"C:", extra, prefix + L"C:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win32PathForm(c.finalPath, c.extraLength), c.expected);
    }
}

TEST(Win32PathForm, TemporaryNameAddsTheCountedCharacters) {
    const std::string target = "stany_quelso.xml";
    EXPECT_EQ(temporaryNameBeside(target).string().size(), target.size() + temporarySuffixLength);
}

}  // namespace
