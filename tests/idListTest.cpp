#include <gtest/gtest.h>

#include "idList.h"

namespace {

TEST(OccurrenceCount, CountsEqualEntries) {
    const IDList list{"A1", "B2", "A1", "a1", "A1 "};
    EXPECT_EQ(occurrenceCount(list, "A1"), 2u);
    EXPECT_EQ(occurrenceCount(list, "B2"), 1u);
    EXPECT_EQ(occurrenceCount(list, "C3"), 0u);
    EXPECT_EQ(occurrenceCount(list, ""), 0u);
}

// A byte beyond ASCII anywhere, in the words read at once or in the bytes after
// them, makes the list not ASCII.
TEST(IDList, IsAsciiOnlyWithoutAByteBeyondIt) {
    EXPECT_TRUE(IDList().isAscii());
    EXPECT_TRUE((IDList{"KL-0281782", "EL-1193707", "\x7F"}).isAscii());
    EXPECT_FALSE((IDList{"\xC5\x81W-2"}).isAscii());
    EXPECT_FALSE((IDList{"KL-0281782", "EL-1193707", "X\x80"}).isAscii());
    EXPECT_FALSE((IDList{"KL-02817\xFF", "EL-1193707"}).isAscii());
}

}  // namespace
