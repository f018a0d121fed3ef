#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "charset.h"

namespace {

TEST(CharsetNames, LetterCaseIgnoredUnknownNamesHaveNone) {
    EXPECT_EQ(charsetNamed("WINDOWS-1250")->codePage, 1250U);
    EXPECT_EQ(charsetNamed("Iso-8859-2")->codePage, 28592U);
    EXPECT_EQ(charsetNamed("latin2")->codePage, 28592U);
    EXPECT_EQ(charsetNamed("KOI8-r")->codePage, 20866U);
    EXPECT_EQ(charsetNamed("ibm852")->codePage, 852U);
    EXPECT_EQ(charsetNamed("cp866")->codePage, 866U);
    EXPECT_EQ(charsetNamed("ISO-8859-16")->codePage, 28606U);
    for (const char* unknown : {"UTF-8", "utf-16", "Big5", "TIS-620", "", "windows-1250 "}) {
        EXPECT_FALSE(charsetNamed(unknown)) << unknown;
    }
}

TEST(CharsetNames, EveryNameConvertsHere) {
    // Each name of the table must be one glibc's iconv knows, or a stock file
    // declared in it would silently get no other forms.
    for (const char* name :
         {"windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
          "windows-1255", "windows-1256", "windows-1257", "windows-1258", "windows-874",
          "iso-8859-1",   "iso-8859-2",   "iso-8859-3",   "iso-8859-4",   "iso-8859-5",
          "iso-8859-6",   "iso-8859-7",   "iso-8859-8",   "iso-8859-9",   "iso-8859-10",
          "iso-8859-11",  "iso-8859-13",  "iso-8859-14",  "iso-8859-15",  "iso-8859-16",
          "koi8-r",       "koi8-u",       "cp852",        "cp866",        "cp850",
          "cp437",        "us-ascii"}) {
        EXPECT_EQ(convertToUtf8("A", *charsetNamed(name)), std::optional<std::string>("A")) << name;
    }
}

}  // namespace
