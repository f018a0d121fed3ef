#include <gtest/gtest.h>

#include <string>

#include "symbolList.h"

namespace {

struct LinesCase {
    const char* name;
    std::string text;
    IDList expected;
};

class SymbolListLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(SymbolListLines, GiveTheseSymbols) {
    IDList symbols;
    appendSymbols(GetParam().text, symbols);
    EXPECT_EQ(symbols, GetParam().expected);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Rules, SymbolListLines,
    ::testing::Values(LinesCase{"LineFeedEnds", "A1\nB2\n", {"A1", "B2"}},
                      LinesCase{"CarriageReturnLineFeedEnds", "A1\r\nB2\r\n", {"A1", "B2"}},
                      LinesCase{"LastLineWithoutEnd", "A1\nB2", {"A1", "B2"}},
                      LinesCase{"EmptyLinesSkipped", "\nA1\n\n\r\n\nB2\n\n", {"A1", "B2"}},
                      LinesCase{"EmptyFile", "", {}},
                      LinesCase{
                          "SpacesAndTabsKept", " A1\nB2 \n\t\n   \n", {" A1", "B2 ", "\t", "   "}},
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
                      LinesCase{"NulBytesKept",
                                "A\0"
                                "1\n\0\n"s,
                                {"A\0"
                                 "1"s,
                                 "\0"s}},
                      LinesCase{"Utf8Kept", "Żółw\n", {"Żółw"}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

TEST(SymbolListAppend, KeepsWhatTheListHeld) {
    IDList symbols{"X"};
    appendSymbols("A1\n", symbols);
    EXPECT_EQ(symbols, (IDList{"X", "A1"}));
}

}  // namespace
