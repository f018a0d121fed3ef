#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "idList.h"

namespace {

// A byte beyond ASCII anywhere, in the words read at once or in the bytes after
// them, makes the list not ASCII.
TEST(IDList, IsAsciiOnlyWithoutAByteBeyondIt) {
    EXPECT_TRUE(IDList().isAsciiWithout('\r'));
    EXPECT_TRUE((IDList{"KL-0281782", "EL-1193707", "\x7F"}).isAsciiWithout('\r'));
    EXPECT_FALSE((IDList{"\xC5\x81W-2"}).isAsciiWithout('\r'));
    EXPECT_FALSE((IDList{"KL-0281782", "EL-1193707", "X\x80"}).isAsciiWithout('\r'));
    EXPECT_FALSE((IDList{"KL-02817\xFF", "EL-1193707"}).isAsciiWithout('\r'));
    // The bytes are read 32 at a step where the processor can, then in words: a
    // byte beyond ASCII at any place of the steps, the words or the bytes after.
    const std::string ascii(70, 'A');
    EXPECT_TRUE((IDList{ascii, "B"}).isAsciiWithout('\r'));
    for (std::size_t at = 0; at < ascii.size(); ++at) {
        std::string beyond = ascii;
        beyond[at] = '\x80';
        EXPECT_FALSE((IDList{beyond, "B"}).isAsciiWithout('\r')) << at;
    }
}

TEST(IDList, HoldsAByteInAnyEntry) {
    EXPECT_TRUE(IDList().isAsciiWithout('\r'));
    EXPECT_TRUE((IDList{"", "A1", "B2"}).isAsciiWithout('\r'));
    EXPECT_FALSE((IDList{"A1", "B\r2", "C3"}).isAsciiWithout('\r'));
    EXPECT_FALSE((IDList{"A1", "B2\r"}).isAsciiWithout('\r'));
    EXPECT_FALSE((IDList{"A1", "B2\n"}).isAsciiWithout('\n'));
}

// The byte is found at any place of the steps, the words or the bytes after, in a
// list that is not ASCII too, and again after an append or a swap.
TEST(IDList, HoldsTheByteAtEveryPlace) {
    const std::string ascii(70, 'A');
    for (std::size_t at = 0; at < ascii.size(); ++at) {
        std::string returned = ascii;
        returned[at] = '\r';
        const IDList list{returned, "B"};
        EXPECT_TRUE(list.isAsciiWithout('\n')) << at;
        EXPECT_FALSE(list.isAsciiWithout('\r')) << at;
        const IDList beyond{returned, "\x80"};
        EXPECT_FALSE(beyond.isAsciiWithout('\n')) << at;
        EXPECT_FALSE(beyond.isAsciiWithout('\r')) << at;
    }
    IDList list{ascii};
    EXPECT_TRUE(list.isAsciiWithout('\r'));
    list.push_back("\r");
    EXPECT_FALSE(list.isAsciiWithout('\r'));
    EXPECT_TRUE(list.isAsciiWithout('\n'));
    IDList other{"B"};
    EXPECT_TRUE(other.isAsciiWithout('\r'));
    other.swap(list);
    EXPECT_FALSE(other.isAsciiWithout('\r'));
    EXPECT_TRUE(list.isAsciiWithout('\r'));
}

// The entries live in blocks that grow many times over; each must read back as
// appended, in a copy too, and an empty entry is an entry.
TEST(IDList, KeepsEveryEntryAsItGrows) {
    IDList list;
    std::vector<std::string> appended;
    for (int i = 0; i < 20000; ++i) {
        appended.push_back(i % 7 == 0 ? "" : "S" + std::to_string(i * 7919));
        list.push_back(appended.back());
    }
    const IDList copy = list;
    IDList moved = IDList(copy);
    ASSERT_EQ(list.size(), appended.size());
    for (std::size_t i = 0; i < appended.size(); ++i) {
        ASSERT_EQ(list[i], appended[i]) << i;
    }
    EXPECT_EQ(copy, list);
    EXPECT_EQ(moved, list);
    moved.push_back("X");
    EXPECT_NE(moved, list);
    IDList().swap(moved);
    EXPECT_TRUE(moved.empty());
}

}  // namespace
