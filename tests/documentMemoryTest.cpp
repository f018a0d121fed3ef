#include "documentMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#endif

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

#if defined(__linux__)
// The flags that /proc/self/smaps gives the mapping holding `address`, or "" when it
// gives none.
std::string mappingFlags(const void* address) {
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line + " ";
        }
    }
    return "";
}

// A fresh mapping of `size` bytes, each "x", unmapped when the test ends.
std::shared_ptr<char> freshMapping(std::size_t size) {
    void* const memory =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return nullptr;
    }
    std::memset(memory, 'x', size);
    return std::shared_ptr<char>(static_cast<char*>(memory),
                                 [size](char* mapped) { munmap(mapped, size); });
}

// A large block is advised for huge pages ("hg" among its mapping's flags), whatever
// its start within a page, and keeps its bytes; a block smaller than a huge page is
// left alone.
TEST(DocumentMemory, LargeBlocksAreAdvisedForHugePages) {
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) {
        GTEST_SKIP() << "a kernel without transparent huge pages";
    }
    constexpr std::size_t size = 8 * 1024 * 1024;
    for (const std::size_t offset : {std::size_t(0), std::size_t(16), std::size_t(4095)}) {
        const std::shared_ptr<char> memory = freshMapping(size + 4096);
        ASSERT_NE(memory, nullptr);
        adviseHugePages(memory.get() + offset, size);
        const std::string flags = mappingFlags(memory.get() + offset + size / 2);
        if (flags.empty()) {
            GTEST_SKIP() << "no VmFlags in /proc/self/smaps";
        }
        EXPECT_NE(flags.find(" hg "), std::string::npos) << "offset " << offset << ": " << flags;
        EXPECT_EQ(std::count(memory.get(), memory.get() + size + 4096, 'x'),
                  static_cast<long>(size + 4096));
    }
    const std::shared_ptr<char> small = freshMapping(1024 * 1024);
    ASSERT_NE(small, nullptr);
    adviseHugePages(small.get(), 1024 * 1024);
    EXPECT_EQ(mappingFlags(small.get()).find(" hg "), std::string::npos);
}
#endif
