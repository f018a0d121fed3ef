#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "guardedBytes.h"
#include "symbolBytes.h"

namespace {

// Short symbols are copied in moves of a word that overlap: every length around the
// word sizes must come back whole, from a source that ends exactly where the symbol
// does (a read beyond it faults at once) and into a place between two guard
// bytes that no move may reach.
TEST(SymbolBytes, CopiesEveryLengthAroundTheWordSizes) {
    for (std::size_t length = 0; length <= 34; ++length) {
        std::string expected;
        for (std::size_t i = 0; i < length; ++i) {
            expected += static_cast<char>('A' + i % 26);
        }
        // A source of its own, just as long as the symbol and followed by an
        // unreadable page.
        const GuardedBytes source(expected);
        std::string target(length + 2, '-');
        copySymbolBytes(&target[1], source.view().data(), length);
        EXPECT_EQ(target, "-" + expected + "-") << length;
    }
}

}  // namespace
