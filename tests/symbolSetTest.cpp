#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "guardedBytes.h"
#include "symbolSet.h"

namespace {

TEST(SymbolSet, HoldsExactlyTheEntriesOfItsList) {
    IDList list{""};
    for (int i = 0; i < 10000; ++i) {
        list.push_back("S" + std::to_string(i));
    }
    list.push_back("S17");  // a duplicate takes no second slot
    const SymbolSetPtr set = makeSymbolSet(list);
    for (const std::string_view symbol : list) {
        EXPECT_TRUE(containsSymbol(*set, symbol)) << symbol;
    }
    for (int i = 10000; i < 20000; ++i) {
        EXPECT_FALSE(containsSymbol(*set, "S" + std::to_string(i)));
    }
    EXPECT_FALSE(containsSymbol(*set, "s17"));
    EXPECT_FALSE(containsSymbol(*makeSymbolSet({}), ""));
}

// 16 and 32 entries are where the number of slots doubles; a table allowed to fill
// up would look for a free slot for ever on a symbol it does not hold.
TEST(SymbolSet, FindsUnlistedSymbolsAtSizesWhereTheTableGrows) {
    for (const int size : {16, 32}) {
        IDList list;
        for (int i = 0; i < size; ++i) {
            list.push_back("S" + std::to_string(i));
        }
        const SymbolSetPtr set = makeSymbolSet(list);
        for (int i = 0; i < 2 * size; ++i) {
            EXPECT_EQ(containsSymbol(*set, "S" + std::to_string(i)), i < size) << size << " " << i;
        }
        EXPECT_EQ(markMissing(*set, {"S0", "X1", "S1", "X2"}),
                  (std::vector<bool>{false, true, false, true}))
            << size;
    }
}

// The hash reads a symbol in words, bytes or overlapping words by its length: every
// length finds itself, and not the same bytes one shorter or one longer, nor a
// symbol that differs in its last byte only. Each symbol looked up ends at an
// unreadable page, so that no word is read past it.
TEST(SymbolSet, FindsSymbolsOfEveryLength) {
    const std::string text = "KL-0281782EL-1193707BH-1777197MT-1682471";
    IDList list;
    for (std::size_t size = 0; size < text.size(); size += 2) {
        list.push_back(std::string_view(text).substr(0, size));
    }
    const SymbolSetPtr set = makeSymbolSet(list);
    for (std::size_t size = 0; size < text.size(); ++size) {
        const std::string symbol = text.substr(0, size);
        EXPECT_EQ(containsSymbol(*set, GuardedBytes(symbol).view()), size % 2 == 0) << symbol;
        EXPECT_EQ(symbolHash(GuardedBytes(symbol).view()), symbolHash(symbol)) << symbol;
        if (size > 0) {
            std::string changed = symbol;
            changed.back() = '#';
            EXPECT_FALSE(containsSymbol(*set, GuardedBytes(changed).view())) << changed;
        }
    }
}

// A slot holds the length of a symbol of up to 253 bytes and finds its bytes by their
// place; a longer one is found through its entry in the list. Around that length,
// and far beyond it, a symbol finds itself and its duplicate, and not the same
// bytes one shorter or one longer, nor a symbol that differs in its last byte.
TEST(SymbolSet, FindsSymbolsLongerThanASlotTells) {
    const std::string text(1000, 'x');
    const std::size_t sizes[] = {252, 253, 254, 255, 256, 1000};
    IDList list;
    for (const std::size_t size : sizes) {
        list.push_back(text.substr(0, size - 1) + "y");
    }
    // A duplicate of a short one, and of a long one, copied first: an append may move
    // the entries it would be read from.
    const std::string shortOne(list[1]);
    const std::string longOne(list[3]);
    list.push_back(shortOne);
    list.push_back(longOne);
    const SymbolSetPtr set = makeSymbolSet(list);
    for (const std::size_t size : sizes) {
        const std::string symbol = text.substr(0, size - 1) + "y";
        EXPECT_TRUE(containsSymbol(*set, GuardedBytes(symbol).view())) << size;
        EXPECT_FALSE(containsSymbol(*set, GuardedBytes(symbol + "y").view())) << size;
        EXPECT_FALSE(containsSymbol(*set, GuardedBytes(symbol.substr(0, size - 1)).view())) << size;
        EXPECT_FALSE(containsSymbol(*set, GuardedBytes(text.substr(0, size)).view())) << size;
    }
    EXPECT_EQ(markMissing(*set, list), std::vector<bool>(list.size(), false));
}

// Short symbols are compared in words by their length: at every length, a symbol is
// its own copy, and not a symbol that differs from it in any one byte or in length.
// Every symbol compared ends at an unreadable page.
TEST(SymbolSet, ComparesSymbolsOfEveryLengthInEveryByte) {
    const std::string text = "KL-0281782EL-1193707BH-1";
    const auto same = [](const std::string& one, const std::string& other) {
        return sameSymbol(GuardedBytes(one).view(), GuardedBytes(other).view());
    };
    for (std::size_t size = 0; size <= text.size(); ++size) {
        const std::string symbol = text.substr(0, size);
        const std::string copy = symbol;
        EXPECT_TRUE(same(symbol, copy)) << size;
        for (std::size_t at = 0; at < size; ++at) {
            std::string changed = symbol;
            changed[at] = '#';
            EXPECT_FALSE(same(symbol, changed)) << changed;
            EXPECT_FALSE(same(changed, symbol)) << changed;
        }
        if (size > 0) {
            EXPECT_FALSE(same(symbol, symbol.substr(0, size - 1))) << size;
        }
        if (size > 1) {
            EXPECT_FALSE(same(symbol.substr(1), symbol.substr(0, size - 1))) << size;
        }
    }
}

// Two symbols of the same length whose hashes agree in the slot position and the tag:
// only their bytes tell them apart.
TEST(SymbolSet, TellsApartSymbolsWithTheSameHashBits) {
    const auto symbolOf = [](int i) { return "S" + std::to_string(10000000 + i); };
    const auto bits = [](const std::string& symbol) {
        const std::uint64_t hash = symbolHash(symbol);
        return (hash >> 48) << 4 | (hash & 0xF);  // the tag, and the position among 16 slots
    };
    std::unordered_map<std::uint64_t, int> seen;
    seen.reserve(1 << 20);
    std::string first;
    std::string second;
    for (int i = 0; first.empty(); ++i) {
        const std::string symbol = symbolOf(i);
        const auto [at, added] = seen.emplace(bits(symbol), i);
        if (!added) {
            first = symbolOf(at->second);
            second = symbol;
        }
    }
    const IDList list{first};
    const SymbolSetPtr set = makeSymbolSet(list);
    EXPECT_TRUE(containsSymbol(*set, first));
    EXPECT_FALSE(containsSymbol(*set, second)) << first << " " << second;
    const IDList both{first, second};
    const SymbolSetPtr bothSet = makeSymbolSet(both);
    EXPECT_TRUE(containsSymbol(*bothSet, first));
    EXPECT_TRUE(containsSymbol(*bothSet, second));
    EXPECT_FALSE(containsSymbol(*bothSet, "S" + std::to_string(9999999)));
}

}  // namespace
