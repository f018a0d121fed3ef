#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "symbolBytes.h"

namespace {

// Short symbols are copied in moves of a word that overlap: every length around the
// word sizes must come back whole, from a source that ends exactly where the symbol
// does (the sanitizers see a read beyond it) and into a place between two guard
// bytes that no move may reach.
TEST(SymbolBytes, CopiesEveryLengthAroundTheWordSizes) {
    for (std::size_t length = 0; length <= 34; ++length) {
        std::string expected;
        for (std::size_t i = 0; i < length; ++i) {
            expected += static_cast<char>('A' + i % 26);
        }
        // A source of its own, just as long as the symbol.
        const std::unique_ptr<char[]> source(new char[length == 0 ? 1 : length]);
        std::copy(expected.begin(), expected.end(), source.get());
        std::string target(length + 2, '-');
        copySymbolBytes(&target[1], source.get(), length);
        EXPECT_EQ(target, "-" + expected + "-") << length;
    }
}

}  // namespace
