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

}  // namespace
