#include <gtest/gtest.h>

#include <string>

#include "caseName.h"
#include "guardedBytes.h"
#include "symbolList.h"

namespace {

struct LinesCase {
    const char* name;
    // A text with NUL bytes must be written with the `s` suffix; from a plain literal the string
    // would end at the first NUL.
    std::string text;
    IDList expected;
};

class SymbolListLines : public ::testing::TestWithParam<LinesCase> {};

// Every text ends at an unreadable page, so that the line split and the UTF-16
// decoding cannot read past it unseen.
TEST_P(SymbolListLines, GiveTheseSymbols) {
    IDList symbols;
    EXPECT_TRUE(appendSymbols(GuardedBytes(GetParam().text).view(), symbols));
    EXPECT_EQ(symbols, GetParam().expected);
}

using namespace std::string_literals;

void PrintTo(const LinesCase& c, std::ostream* out) {
    *out << c.name;
}

// Some literals are cut in two because a hex escape takes every hex digit that follows: "\x1AA1"
// would be one escape. An octal one stops after three digits, so "\0001" is a NUL and then "1". In
// the UTF-16 cases the bytes 7B 01 are U+017B, and the pair D83D DE00 is 0x10000 + 0x3D * 0x400 +
// 0x200 = U+1F600. Just one carriage return goes with a line feed: "D\r\r\n" gives "D\r".
INSTANTIATE_TEST_SUITE_P(
    Rules, SymbolListLines,
    ::testing::Values(
        LinesCase{"LineFeedEnds", "A1\nB2\n", {"A1", "B2"}},
        LinesCase{"CarriageReturnLineFeedEnds", "A1\r\nB2\r\n", {"A1", "B2"}},
        LinesCase{"LastLineWithoutEnd", "A1\nB2", {"A1", "B2"}},
        LinesCase{"EmptyLinesSkipped", "\nA1\n\n\r\n\nB2\n\n", {"A1", "B2"}},
        LinesCase{"EmptyFile", "", {}},
        LinesCase{"SpacesAndTabsKept", " A1\nB2 \n\t\n   \n", {" A1", "B2 ", "\t", "   "}},
        LinesCase{"CaseKept", "a1\nA1\n", {"a1", "A1"}},
        LinesCase{"DuplicatesKeptInOrder", "B2\nA1\nB2\n", {"B2", "A1", "B2"}},
        LinesCase{"CarriageReturnElsewhereIsPartOfLine",
                  "A\rB\n\rC\nD\r\r\nE\r",
                  {"A\rB", "\rC", "D\r", "E\r"}},
        LinesCase{"CtrlZEndsText", "A1\nB2\x1A\nC3\n", {"A1", "B2"}},
        LinesCase{"CtrlZAtStart",
                  "\x1A"
                  "A1\n",
                  {}},
        LinesCase{"ByteOrderMarkSkipped",
                  "\xEF\xBB\xBF"
                  "A1\r\nB2\r\n",
                  {"A1", "B2"}},
        LinesCase{"ByteOrderMarkOnlyAtStart",
                  "A1\n\xEF\xBB\xBF"
                  "B2\n",
                  {"A1",
                   "\xEF\xBB\xBF"
                   "B2"}},
        LinesCase{"NulAfterCtrlZNotRead", "A1\n\x1A\0\n"s, {"A1"}},
        LinesCase{"Utf8Kept", "Żółw\n", {"Żółw"}},
        // "A1" CR LF "Ż" "中" U+1F600 CR LF, Ctrl+Z, "B2"
        LinesCase{"Utf16LittleEndian",
                  "\xFF\xFE"
                  "A\0001\0\r\0\n\0\x7B\x01\x2D\x4E\x3D\xD8\x00\xDE\r\0\n\0\x1A\0B\0002\0"s,
                  {"A1", "Ż中\U0001F600"}},
        LinesCase{"Utf16BigEndian",
                  "\xFE\xFF"
                  "\0A\0001\0\r\0\n\x01\x7B\x4E\x2D\xD8\x3D\xDE\x00\0\r\0\n\0\x1A\0B\0002"s,
                  {"A1", "Ż中\U0001F600"}},
        LinesCase{"Utf16WithUtf8MarkAfterItsOwn",
                  "\xFF\xFE\xFF\xFE"
                  "A\0"
                  "1\0"s,
                  {"A1"}},
        LinesCase{"Utf16MarkOnly", "\xFF\xFE", {}}, LinesCase{"OnlyLineEnds", "\n\r\n\n", {}},
        // The line ends are looked for 32 bytes at a time, in two halves: around
        // the ends of those, and in the bytes after the last whole step.
        LinesCase{
            "LineFeedLastOfAHalf", std::string(15, 'A') + "\nB\n", {std::string(15, 'A'), "B"}},
        LinesCase{
            "LineFeedFirstOfAHalf", std::string(16, 'A') + "\nB", {std::string(16, 'A'), "B"}},
        LinesCase{"LineFeedLastOfAStep",
                  std::string(31, 'A') + "\nB\r\nCD\r",
                  {std::string(31, 'A'), "B", "CD\r"}},
        LinesCase{"LineFeedFirstOfAStep",
                  std::string(32, 'A') + "\n" + std::string(40, 'B'),
                  {std::string(32, 'A'), std::string(40, 'B')}},
        LinesCase{"CarriageReturnAndLineFeedAcrossHalvesAndSteps",
                  std::string(15, 'A') + "\r\n" + std::string(14, 'B') + "\r\n" +
                      std::string(33, 'C') + "\r\nD\r\n",
                  {std::string(15, 'A'), std::string(14, 'B'), std::string(33, 'C'), "D"}},
        LinesCase{"LinesLongerThanTwoSteps",
                  std::string(70, 'A') + "\n" + std::string(70, 'B'),
                  {std::string(70, 'A'), std::string(70, 'B')}}),
    CaseName());

// Lines of every length from 1 to 40, with either line end, in one text: their ends
// fall at every place of a step, and the last ones after the last whole step.
TEST(SymbolListAppend, ReadsLinesOfEveryLengthAndPlace) {
    std::string text;
    IDList expected;
    for (std::size_t length = 1; length <= 40; ++length) {
        const std::string line(length, static_cast<char>('A' + length % 26));
        text += line + (length % 3 == 0 ? "\r\n" : "\n");
        expected.push_back(line);
    }
    IDList symbols;
    EXPECT_TRUE(appendSymbols(GuardedBytes(text).view(), symbols));
    EXPECT_EQ(symbols, expected);
}

// A Ctrl+Z ends the text and a NUL before it refuses the list wherever it stands: at
// every place of a step and in the bytes after the last whole step, before and
// after a line feed in the same step.
TEST(SymbolListAppend, FindsCtrlZAndNulAtEveryPlace) {
    for (std::size_t at = 0; at < 70; ++at) {
        std::string text(70, 'A');
        text[at] = '\x1A';
        text += "\nB\n";
        IDList symbols;
        EXPECT_TRUE(appendSymbols(GuardedBytes(text).view(), symbols)) << at;
        EXPECT_EQ(symbols, at == 0 ? IDList{} : IDList{std::string(at, 'A')}) << at;
        text[at] = '\0';
        EXPECT_FALSE(appendSymbols(GuardedBytes(text).view(), symbols)) << at;
        std::string late = "C\n" + text;
        EXPECT_FALSE(appendSymbols(GuardedBytes(late).view(), symbols)) << at;
        // After a Ctrl+Z a NUL is not read.
        late[0] = '\x1A';
        EXPECT_TRUE(appendSymbols(GuardedBytes(late).view(), symbols)) << at;
        EXPECT_EQ(symbols, at == 0 ? IDList{} : IDList{std::string(at, 'A')}) << at;
    }
}

struct RefusedCase {
    const char* name;
    std::string text;
};

class SymbolListRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SymbolListRefused, AppendsNothing) {
    IDList symbols{"X"};
    EXPECT_FALSE(appendSymbols(GuardedBytes(GetParam().text).view(), symbols));
    EXPECT_EQ(symbols, IDList{"X"});
}

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

// A NUL refuses the text unless Ctrl+Z came before it, which is also why UTF-16 without its mark
// fails. Utf16OddLength has 7 bytes, so its last unit is half a unit. The UTF-32 text starts like
// UTF-16 with a NUL as its first character. Surrogates must come in pairs, high before low: D83D
// at the end or before "A", and DE00 with nothing before it, are refused.
INSTANTIATE_TEST_SUITE_P(Undecodable, SymbolListRefused,
                         ::testing::Values(RefusedCase{"NulInLine",
                                                       "A1\nB\0"
                                                       "2\n"s},
                                           RefusedCase{"NulOnItsOwnLine", "A1\n\0\nB2\n"s},
                                           RefusedCase{"Utf16WithoutMark", "A\0001\0\n\0"s},
                                           RefusedCase{"Utf16OddLength",
                                                       "\xFF\xFE"
                                                       "A\0001\0\n"s},
                                           RefusedCase{"Utf16NulCharacter",
                                                       "\xFF\xFE"
                                                       "A\0\0\0"s},
                                           RefusedCase{"Utf32LittleEndian", "\xFF\xFE\0\0A\0\0\0"s},
                                           RefusedCase{"HighSurrogateAtEnd",
                                                       "\xFF\xFE"
                                                       "A\0\x3D\xD8"s},
                                           RefusedCase{"HighSurrogateBeforeOther",
                                                       "\xFF\xFE\x3D\xD8"
                                                       "A\0"s},
                                           RefusedCase{"LoneLowSurrogate", "\xFE\xFF\xDE\x00\0A"s}),
                         CaseName());

TEST(SymbolListAppend, KeepsWhatTheListHeld) {
    IDList symbols{"X"};
    EXPECT_TRUE(appendSymbols("A1\n", symbols));
    EXPECT_EQ(symbols, (IDList{"X", "A1"}));
}

}  // namespace
