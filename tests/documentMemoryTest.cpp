#include "documentMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <pugixml.hpp>
#include <set>
#include <string>

// A block that a document gives back is what the next request of its size gets, so
// that a second load of the same file takes no fresh memory; other sizes do not get
// it, and what a new owner finds in it is what it writes.
TEST(DocumentMemory, BlockGivenBackIsHandedOutAgainForItsSizeOnly) {
    reuseDocumentMemory();
    const pugi::allocation_function allocate = pugi::get_memory_allocation_function();
    const pugi::deallocation_function deallocate = pugi::get_memory_deallocation_function();
    const std::size_t size = 2 * 1024 * 1024;
    void* first = allocate(size);
    void* second = allocate(size);
    void* other = allocate(size + 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(other, nullptr);
    std::memset(first, 'a', size);
    std::memset(other, 'b', size + 1);
    deallocate(first);
    deallocate(second);
    deallocate(other);

    void* again = allocate(size);
    void* againToo = allocate(size);
    EXPECT_EQ((std::set<void*>{again, againToo}), (std::set<void*>{first, second}));
    void* otherAgain = allocate(size + 1);
    EXPECT_EQ(otherAgain, other);
    std::memset(again, 'c', size);
    deallocate(again);
    deallocate(againToo);
    deallocate(otherAgain);

    // Two documents, one after the other, from the same large text.
    const std::string text = "<products>" + std::string(size, 'x') + "</products>";
    for (int load = 0; load < 2; ++load) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(text.data(), text.size()));
        EXPECT_EQ(std::string(doc.child_value("products")), std::string(size, 'x'));
    }
}
