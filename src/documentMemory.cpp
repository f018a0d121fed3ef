// The allocator that keeps large blocks of a released document for the next one.

#include "documentMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <pugixml.hpp>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

// A run loads the stock file twice, and the second document needs the same memory
// as the first one, which is released just before: the file's bytes in one block
// and the nodes in pages of one size. Memory given back to the system has to be
// faulted in and cleared again page by page by the second load (bench/README.md
// gives the counts).
//
// The C libraries give it back by their own rules. glibc maps a block as large as
// the file's bytes apart and unmaps it when it is freed, and it trims the freed
// top of its heap, which the nodes' pages are, unless some newer block happens to
// hold it. The Windows heap gives blocks beyond about half a megabyte back at once
// and decommits free pages of its own beyond a small threshold.
//
// So the library gets functions of our own, which keep every block of at least
// `smallestKept` bytes that a document gives back, in a list by its size, and hand
// it out again for a request of that size. With glibc, which is told not to trim
// its heap, only the blocks it would map are kept here: the nodes' pages go back to
// its heap, where the lists of symbols that a run builds between the loads can use
// them before the second document takes them again, which keeps them out of the
// run's peak memory. The memory stays with the process until it ends, which for
// this tool is the end of the run.

namespace {

#if defined(__GLIBC__)
constexpr std::size_t smallestKept = 1024 * 1024;
#else
constexpr std::size_t smallestKept = 16 * 1024;
#endif

// Each block starts with this header, so that a block given back shows its size;
// the caller's memory follows, aligned for any type.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    std::size_t size;
    BlockHeader* nextFree;
};

// The blocks kept, by size. A run asks for a few sizes only (a page of nodes, the
// file's bytes, their escaped copy); a block of yet another size once every list
// has its size is given back.
struct FreeList {
    std::size_t size;
    BlockHeader* first;
};
FreeList freeLists[32];

FreeList* listFor(std::size_t size, bool create) {
    for (FreeList& list : freeLists) {
        if (list.size == size) {
            return &list;
        }
        if (list.size == 0) {
            if (!create) {
                return nullptr;
            }
            list.size = size;
            return &list;
        }
    }
    return nullptr;
}

void* allocateBlock(std::size_t size) {
    FreeList* list = size >= smallestKept ? listFor(size, false) : nullptr;
    if (list != nullptr && list->first != nullptr) {
        BlockHeader* block = list->first;
        list->first = block->nextFree;
        return block + 1;
    }
    if (size > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (block == nullptr) {
        return nullptr;
    }
    block->size = size;
    return block + 1;
}

void deallocateBlock(void* memory) {
    if (memory == nullptr) {
        return;
    }
    BlockHeader* block = static_cast<BlockHeader*>(memory) - 1;
    FreeList* list = block->size >= smallestKept ? listFor(block->size, true) : nullptr;
    if (list == nullptr) {
        std::free(block);
        return;
    }
    block->nextFree = list->first;
    list->first = block;
}

}  // namespace

void reuseDocumentMemory() {
#if defined(__GLIBC__)
    // Never trim: the heap's freed top is what the second document needs.
    mallopt(M_TRIM_THRESHOLD, -1);
#endif
    pugi::set_memory_management_functions(allocateBlock, deallocateBlock);
}

void adviseHugePages(void* block, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only the whole pages inside the block; the kernel backs each 2 MiB-aligned
    // stretch of them with a huge page, where transparent huge pages are allowed
    // ("madvise" or "always"), and otherwise ignores the advice.
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    constexpr std::uintptr_t page = 4096;
    if (size < hugePage) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + size) & ~(page - 1);
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)block;
    (void)size;
#endif
}
