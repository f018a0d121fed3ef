/*
 * Checks the choice of unlisted symbols and the two lookups it can be measured by:
 * occurrenceCount, which counts equal entries in a list, and the hash set that makeIDSet builds
 * and containsID asks. The selection tests compare whole output lists, with occurrenceCount as the
 * reference on random input. The set tests then aim at places where a hash table can go wrong:
 * many entries, duplicates, the empty symbol, sizes at which it grows, and two symbols whose hash
 * bits collide.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

#include "idList.h"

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
    [](const ::testing::TestParamInfo<SelectionCase>& info) {
        // The name becomes part of the test's name in GoogleTest, so each case needs a different
        // one, made of letters and digits without spaces.
        return std::string(info.param.name);
    });

TEST(Selection, AppendsAfterWhatIsThere) {
    IDList unneededIDs{"X"};
    findUnneededIDs({"A1", "B2"}, {"B2"}, unneededIDs);
    EXPECT_EQ(unneededIDs, (IDList{"X", "A1"}));
}

// The hashed selection must give exactly what counting every entry gives.
TEST(Selection, MatchesOccurrenceCountOnRandomLists) {
    std::mt19937 random(7);
    // Drawing 60 stock entries from 41 symbols forces repeats, and leaves both listed and unlisted
    // symbols likely in most rounds.
    std::uniform_int_distribution<int> symbol(0, 40);
    for (int round = 0; round < 50; ++round) {
        IDList allIDs;
        IDList neededIDs;
        for (int i = 0; i < 60; ++i) {
            allIDs.push_back("S" + std::to_string(symbol(random)));
        }
        for (int i = 0; i < round; ++i) {
            neededIDs.push_back("S" + std::to_string(symbol(random)));
        }
        IDList expected;
        for (const std::string& id : allIDs) {
            if (occurrenceCount(neededIDs, id) == 0) {
                expected.push_back(id);
            }
        }
        IDList unneededIDs;
        findUnneededIDs(allIDs, neededIDs, unneededIDs);
        ASSERT_EQ(unneededIDs, expected) << "round " << round;
    }
}

// Equality is by exact bytes: of the five entries two equal "A1", since "a1" differs in case and
// "A1 " in its last space.
TEST(OccurrenceCount, CountsEqualEntries) {
    const IDList list{"A1", "B2", "A1", "a1", "A1 "};
    EXPECT_EQ(occurrenceCount(list, "A1"), 2u);
    EXPECT_EQ(occurrenceCount(list, "B2"), 1u);
    EXPECT_EQ(occurrenceCount(list, "C3"), 0u);
    EXPECT_EQ(occurrenceCount(list, ""), 0u);
}

}  // namespace

namespace {

TEST(IDSet, HoldsExactlyTheEntriesOfItsList) {
    // The empty symbol is an entry like the others and must be found, whereas a set made from an
    // empty list must not claim to hold it.
    IDList list{""};
    for (int i = 0; i < 10000; ++i) {
        list.push_back("S" + std::to_string(i));
    }
    list.push_back("S17");  // a duplicate takes no second slot
    const IDSet set = makeIDSet(list);
    for (const std::string& symbol : list) {
        EXPECT_TRUE(containsID(set, symbol)) << symbol;
    }
    for (int i = 10000; i < 20000; ++i) {
        EXPECT_FALSE(containsID(set, "S" + std::to_string(i)));
    }
    EXPECT_FALSE(containsID(set, "s17"));
    EXPECT_FALSE(containsID(makeIDSet({}), ""));
}

// 16 and 32 entries are where the number of slots doubles; a table allowed to fill
// up would look for a free slot for ever on a symbol it does not hold.
TEST(IDSet, FindsUnlistedSymbolsAtSizesWhereTheTableGrows) {
    for (const int size : {16, 32}) {
        IDList list;
        for (int i = 0; i < size; ++i) {
            list.push_back("S" + std::to_string(i));
        }
        const IDSet set = makeIDSet(list);
        // Half of the symbols asked for are in the list: for size 16, S0 to S15 must be found and
        // S16 to S31 must not.
        for (int i = 0; i < 2 * size; ++i) {
            EXPECT_EQ(containsID(set, "S" + std::to_string(i)), i < size) << size << " " << i;
        }
        IDList unneededIDs;
        findUnneededIDs({"S0", "X1", "S1", "X2"}, list, unneededIDs);
        EXPECT_EQ(unneededIDs, (IDList{"X1", "X2"})) << size;
    }
}

// Two symbols of the same length whose hashes agree in the slot position and the tag:
// only their bytes tell them apart.
TEST(IDSet, TellsApartSymbolsWithTheSameHashBits) {
    // Counting from 10000000 keeps the number at eight digits, so the symbols have equal lengths
    // and a length check cannot tell them apart.
    const auto symbolOf = [](int i) { return "S" + std::to_string(10000000 + i); };
    const auto bits = [](const std::string& symbol) {
        const std::uint64_t hash = std::hash<std::string_view>()(symbol);
        // Packs the upper 32 bits of the hash and its lowest 4 into one 36-bit key: the hash
        // 0xABCD000000000007 gives 0xABCD00007. The mask 0xF suits a table of 16 slots; if the
        // table takes its tag or position from other bits, this must change with it, or the pair
        // found no longer collides there.
        return (hash >> 32) << 4 | (hash & 0xF);  // the tag, and the position among 16 slots
    };
    std::unordered_map<std::uint64_t, int> seen;
    // With evenly spread hashes a repeated 36-bit key is expected after some 330,000 symbols, so
    // this room for about a million normally avoids rehashing during the search.
    seen.reserve(1 << 20);
    std::string first;
    std::string second;
    // There is no upper bound: the loop ends when a key repeats and sets `first`.
    for (int i = 0; first.empty(); ++i) {
        const std::string symbol = symbolOf(i);
        // When the key is already there, emplace leaves the old entry alone and `at` points to it,
        // which gives back the number of the earlier symbol.
        const auto [at, added] = seen.emplace(bits(symbol), i);
        if (!added) {
            first = symbolOf(at->second);
            second = symbol;
        }
    }
    const IDList list{first};
    const IDSet set = makeIDSet(list);
    EXPECT_TRUE(containsID(set, first));
    EXPECT_FALSE(containsID(set, second)) << first << " " << second;
    // With both in the table, the second must get a slot of its own and not be taken for a
    // duplicate of the first.
    const IDList both{first, second};
    const IDSet bothSet = makeIDSet(both);
    EXPECT_TRUE(containsID(bothSet, first));
    EXPECT_TRUE(containsID(bothSet, second));
    EXPECT_FALSE(containsID(bothSet, "S" + std::to_string(9999999)));
}

}  // namespace
