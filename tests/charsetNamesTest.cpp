#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "charset.h"

#ifndef _WIN32
#include <iconv.h>
#endif

namespace {

struct SetNames {
    unsigned int codePage;
    const char* iconvName;
    std::vector<const char*> names;
};

// Every name and alias that IANA's character-sets registry gives each set the tool
// knows, copied by hand from the registry in its own spelling. The -E and -I forms
// of ISO-8859-6 and -8 are entries of their own there, with the same characters.
const std::vector<SetNames> registryNames = {
    {1250, "CP1250", {"windows-1250", "cswindows1250"}},
    {1251, "CP1251", {"windows-1251", "cswindows1251"}},
    {1252, "CP1252", {"windows-1252", "cswindows1252"}},
    {1253, "CP1253", {"windows-1253", "cswindows1253"}},
    {1254, "CP1254", {"windows-1254", "cswindows1254"}},
    {1255, "CP1255", {"windows-1255", "cswindows1255"}},
    {1256, "CP1256", {"windows-1256", "cswindows1256"}},
    {1257, "CP1257", {"windows-1257", "cswindows1257"}},
    {1258, "CP1258", {"windows-1258", "cswindows1258"}},
    {874, "CP874", {"windows-874", "cswindows874"}},
    {28591,
     "ISO-8859-1",
     {"ISO_8859-1:1987", "iso-ir-100", "ISO_8859-1", "ISO-8859-1", "latin1", "l1", "IBM819",
      "CP819", "csISOLatin1"}},
    {28592,
     "ISO-8859-2",
     {"ISO_8859-2:1987", "iso-ir-101", "ISO_8859-2", "ISO-8859-2", "latin2", "l2", "csISOLatin2"}},
    {28593,
     "ISO-8859-3",
     {"ISO_8859-3:1988", "iso-ir-109", "ISO_8859-3", "ISO-8859-3", "latin3", "l3", "csISOLatin3"}},
    {28594,
     "ISO-8859-4",
     {"ISO_8859-4:1988", "iso-ir-110", "ISO_8859-4", "ISO-8859-4", "latin4", "l4", "csISOLatin4"}},
    {28595,
     "ISO-8859-5",
     {"ISO_8859-5:1988", "iso-ir-144", "ISO_8859-5", "ISO-8859-5", "cyrillic",
      "csISOLatinCyrillic"}},
    {28596,
     "ISO-8859-6",
     {"ISO_8859-6:1987", "iso-ir-127", "ISO_8859-6", "ISO-8859-6", "ECMA-114", "ASMO-708", "arabic",
      "csISOLatinArabic", "ISO_8859-6-E", "csISO88596E", "ISO-8859-6-E", "ISO_8859-6-I",
      "csISO88596I", "ISO-8859-6-I"}},
    {28597,
     "ISO-8859-7",
     {"ISO_8859-7:1987", "iso-ir-126", "ISO_8859-7", "ISO-8859-7", "ELOT_928", "ECMA-118", "greek",
      "greek8", "csISOLatinGreek"}},
    {28598,
     "ISO-8859-8",
     {"ISO_8859-8:1988", "iso-ir-138", "ISO_8859-8", "ISO-8859-8", "hebrew", "csISOLatinHebrew",
      "ISO_8859-8-E", "csISO88598E", "ISO-8859-8-E", "ISO_8859-8-I", "csISO88598I",
      "ISO-8859-8-I"}},
    {28599,
     "ISO-8859-9",
     {"ISO_8859-9:1989", "iso-ir-148", "ISO_8859-9", "ISO-8859-9", "latin5", "l5", "csISOLatin5"}},
    {28600,
     "ISO-8859-10",
     {"ISO-8859-10", "iso-ir-157", "l6", "ISO_8859-10:1992", "csISOLatin6", "latin6"}},
    {28601, "ISO-8859-11", {"TIS-620", "csTIS620", "ISO-8859-11"}},
    {28603, "ISO-8859-13", {"ISO-8859-13", "csISO885913"}},
    {28604,
     "ISO-8859-14",
     {"ISO-8859-14", "iso-ir-199", "ISO_8859-14:1998", "ISO_8859-14", "latin8", "iso-celtic", "l8",
      "csISO885914"}},
    {28605, "ISO-8859-15", {"ISO-8859-15", "ISO_8859-15", "Latin-9", "csISO885915"}},
    {28606,
     "ISO-8859-16",
     {"ISO-8859-16", "iso-ir-226", "ISO_8859-16:2001", "ISO_8859-16", "latin10", "l10",
      "csISO885916"}},
    {20866, "KOI8-R", {"KOI8-R", "csKOI8R"}},
    {21866, "KOI8-U", {"KOI8-U", "csKOI8U"}},
    {852, "CP852", {"IBM852", "cp852", "852", "csPCp852"}},
    {866, "CP866", {"IBM866", "cp866", "866", "csIBM866"}},
    {850, "CP850", {"IBM850", "cp850", "850", "csPC850Multilingual"}},
    {437, "CP437", {"IBM437", "cp437", "437", "csPC8CodePage437"}},
    {20127,
     "ASCII",
     {"US-ASCII", "iso-ir-6", "ANSI_X3.4-1968", "ANSI_X3.4-1986", "ISO_646.irv:1991", "ISO646-US",
      "us", "IBM367", "cp367", "csASCII"}},
};

std::string upper(std::string text) {
    for (char& c : text) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

// Every letter in the other case: a spelling that differs from the registry's in
// each letter.
std::string swapped(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

TEST(CharsetNames, EveryRegistryNameInAnyLetterCase) {
    for (const SetNames& set : registryNames) {
        for (const char* name : set.names) {
            for (const std::string& spelling :
                 {std::string(name), upper(name), lower(name), swapped(name)}) {
                const std::optional<Charset> charset = charsetNamed(spelling);
                ASSERT_TRUE(charset) << spelling;
                EXPECT_EQ(charset->codePage, set.codePage) << spelling;
                EXPECT_STREQ(charset->iconvName, set.iconvName) << spelling;
            }
        }
        const std::optional<Charset> ofCodePage = charsetOfCodePage(set.codePage);
        ASSERT_TRUE(ofCodePage) << set.codePage;
        EXPECT_STREQ(ofCodePage->iconvName, set.iconvName) << set.codePage;
    }
}

TEST(CharsetNames, NamesExportersWriteBesideTheRegistry) {
    const std::pair<const char*, unsigned int> names[] = {
        {"cp1250", 1250},  {"X-CP1251", 1251},   {"x-cp1252", 1252},    {"cp1258", 1258},
        {"cp874", 874},    {"iso8859-2", 28592}, {"ISO8859-11", 28601}, {"iso8859-16", 28606},
        {"latin7", 28603}, {"Latin9", 28605},    {"ascii", 20127}};
    for (const auto& [name, codePage] : names) {
        const std::optional<Charset> charset = charsetNamed(name);
        ASSERT_TRUE(charset) << name;
        EXPECT_EQ(charset->codePage, codePage) << name;
    }
}

TEST(CharsetNames, OtherNamesNameNoSet) {
    for (const char* name :
         {// Unicode forms, sets of more than one byte a character, sets with escape
          // sequences: none is an 8-bit set.
          "UTF-8", "csUTF8", "UTF-16", "ISO-10646-UCS-2", "Shift_JIS", "GBK", "windows-936", "Big5",
          "ISO-2022-JP", "csISO2022KR",
          // 8-bit sets the tool has no table for, some close to one it has.
          "IBM00858", "ISO-8859-1-Windows-3.0-Latin-1", "ISO-8859-2-Windows-Latin-2", "KOI8-E",
          "iso-ir-10",
          // Near misses.
          "", "ISO-8859-12", "ISO_8859-2:198", "ISO_8859-2:19870", "latin", "latin11", "l7",
          "cswindows125", "windows-12500", " ISO-8859-2", "ISO-8859-2 ", "ISO 8859-2", "iso8859_2",
          "csISOLatin", "\xC4\xB0SO-8859-2"}) {
        EXPECT_FALSE(charsetNamed(name)) << name;
    }
    EXPECT_FALSE(charsetOfCodePage(65001));
    EXPECT_FALSE(charsetOfCodePage(932));
}

#ifndef _WIN32
// The character of each byte in `name` by glibc's iconv, or -1 for a byte that is
// none; nothing when iconv does not know the name.
std::optional<std::vector<long>> iconvCharacters(const char* name) {
    const iconv_t descriptor = iconv_open("UTF-32LE", name);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::vector<long> characters;
    for (int byte = 0; byte < 256; ++byte) {
        char in[1] = {static_cast<char>(byte)};
        unsigned char out[8] = {};
        char* inNext = in;
        char* outNext = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
        const bool converted = iconv(descriptor, &inNext, &inLeft, &outNext, &outLeft) == 0 &&
                               outLeft == sizeof out - 4;
        characters.push_back(converted ? static_cast<long>(out[0] | out[1] << 8 | out[2] << 16)
                                       : -1L);
    }
    iconv_close(descriptor);
    return characters;
}

TEST(CharsetNames, AgreeWithIconvOnEveryNameItKnows) {
    // glibc keeps its own list of aliases: where it knows a name of the registry, the
    // set it reads in must give each byte the character that the table's set gives.
    // glibc's TIS-620 leaves A0 out, which ISO-8859-11 has.
    int compared = 0;
    for (const SetNames& set : registryNames) {
        const std::optional<std::vector<long>> expected = iconvCharacters(set.iconvName);
        ASSERT_TRUE(expected) << set.iconvName;
        for (const char* name : set.names) {
            const std::optional<std::vector<long>> named = iconvCharacters(name);
            if (!named) {
                continue;
            }
            ++compared;
            for (int byte = 0; byte < 256; ++byte) {
                if ((*named)[byte] != -1) {
                    EXPECT_EQ((*named)[byte], (*expected)[byte]) << name << " " << byte;
                }
            }
        }
    }
    // Most names are glibc's too.
    EXPECT_GT(compared, 100);
}
#endif

}  // namespace
