/*
 * Checks findUnneededIDs, which takes the stock IDs, the needed IDs and an output list, first on
 * hand-written cases and then on random lists. Whole lists are compared, so order and repeats
 * count as much as membership. The random part takes its expected result from occurrenceCount,
 * which is therefore tested on its own first.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "caseName.h"
#include "idList.h"
#include "occurrenceCount.h"
#include "run.h"

namespace {

struct SelectionCase {
    const char* name;
    IDList allIDs;
    IDList neededIDs;
    IDList expected;
};

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, SelectsUnlistedInStockOrder) {
    IDList unneededIDs;
    findUnneededIDs(GetParam().allIDs, GetParam().neededIDs, unneededIDs);
    EXPECT_EQ(unneededIDs, GetParam().expected);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelectionCase; without it a failure would print the case in a generic form.
void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(
        SelectionCase{"NothingInStock", {}, {"A1"}, {}},
        SelectionCase{"EmptyListSelectsAll", {"A1", "B2", "A1"}, {}, {"A1", "B2", "A1"}},
        SelectionCase{"KeepsStockOrder", {"C3", "A1", "B2", "D4"}, {"A1"}, {"C3", "B2", "D4"}},
        SelectionCase{"SharedUnlistedCountedTwice", {"A1", "B2", "A1"}, {"B2"}, {"A1", "A1"}},
        SelectionCase{"ListedTwiceKeepsOnce", {"A1", "B2"}, {"B2", "B2"}, {"A1"}},
        SelectionCase{
            "CaseAndSpacesMatter", {"A1", "A1", "A1"}, {"a1", " A1", "A1 "}, {"A1", "A1", "A1"}},
        SelectionCase{"EmptySymbolSelected", {"", "A1"}, {"A1"}, {""}},
        SelectionCase{"PrefixIsNotEqual", {"A", "AB"}, {"AB"}, {"A"}}),
    CaseName());

// The output list is extended, not cleared: "X" stays in front and only "A1" follows, since "B2"
// is needed.
TEST(Selection, AppendsAfterWhatIsThere) {
    IDList unneededIDs{"X"};
    findUnneededIDs({"A1", "B2"}, {"B2"}, unneededIDs);
    EXPECT_EQ(unneededIDs, (IDList{"X", "A1"}));
}

// The count that the random lists below are checked against.
TEST(OccurrenceCount, CountsEqualEntries) {
    // "a1" and "A1 " are near misses, so only two of the five entries equal "A1".
    const IDList list{"A1", "B2", "A1", "a1", "A1 "};
    EXPECT_EQ(occurrenceCount(list, "A1"), 2u);
    EXPECT_EQ(occurrenceCount(list, "B2"), 1u);
    EXPECT_EQ(occurrenceCount(list, "C3"), 0u);
    EXPECT_EQ(occurrenceCount(list, ""), 0u);
}

// The hashed selection must give exactly what counting every entry gives.
TEST(Selection, MatchesOccurrenceCountOnRandomLists) {
    // The fixed seed repeats the same lists on each run with a given standard library.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> symbol(0, 40);
    for (int round = 0; round < 50; ++round) {
        IDList allIDs;
        IDList neededIDs;
        // Sixty draws from 41 symbols must repeat some, so duplicates in stock are covered in
        // every round.
        for (int i = 0; i < 60; ++i) {
            allIDs.push_back("S" + std::to_string(symbol(random)));
        }
        // The needed list grows with the round, from empty in round 0 to 49 entries in the last.
        for (int i = 0; i < round; ++i) {
            neededIDs.push_back("S" + std::to_string(symbol(random)));
        }
        IDList expected;
        for (const std::string_view id : allIDs) {
            if (occurrenceCount(neededIDs, id) == 0) {
                expected.push_back(id);
            }
        }
        IDList unneededIDs;
        findUnneededIDs(allIDs, neededIDs, unneededIDs);
        ASSERT_EQ(unneededIDs, expected) << "round " << round;
    }
}

}  // namespace
