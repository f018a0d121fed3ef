// A copy of a test's input whose last byte ends a page that an unreadable page follows.

#pragma once

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

// The bytes of a string stand in an object that holds more (its terminating NUL, the
// rest of its capacity), so a read a few bytes past the end goes unnoticed, under
// AddressSanitizer too. A copy placed here ends right at a page that cannot be read:
// the first byte read past the end stops the test with an access fault.
class GuardedBytes {
public:
    explicit GuardedBytes(std::string_view bytes) : size_(bytes.size()) {
        const std::size_t page = pageSize();
        readable_ = (size_ + page - 1) / page * page;
        length_ = readable_ + page;
        base_ = map(length_);
        if (base_ != nullptr && !protect(base_ + readable_, page)) {
            unmap(base_, length_);
            base_ = nullptr;
        }
        if (base_ == nullptr) {
            throw std::runtime_error("cannot map a guarded page");
        }
        if (size_ != 0) {
            std::memcpy(base_ + readable_ - size_, bytes.data(), size_);
        }
    }

    ~GuardedBytes() {
        unmap(base_, length_);
    }

    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // The copy, up to the unreadable page.
    std::string_view view() const {
        return std::string_view(data(), size_);
    }

    // The copy's first byte, for a test to change bytes in place.
    char* data() const {
        return base_ + readable_ - size_;
    }

private:
#if defined(_WIN32)
    static std::size_t pageSize() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
    }
    static char* map(std::size_t length) {
        return static_cast<char*>(
            VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    }
    static bool protect(char* at, std::size_t length) {
        DWORD old = 0;
        return VirtualProtect(at, length, PAGE_NOACCESS, &old) != 0;
    }
    static void unmap(char* at, std::size_t) {
        VirtualFree(at, 0, MEM_RELEASE);
    }
#else
    static std::size_t pageSize() {
        return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    }
    static char* map(std::size_t length) {
        void* at =
            mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    }
    static bool protect(char* at, std::size_t length) {
        return mprotect(at, length, PROT_NONE) == 0;
    }
    static void unmap(char* at, std::size_t length) {
        munmap(at, length);
    }
#endif

    std::size_t size_;
    std::size_t readable_ = 0;
    std::size_t length_ = 0;
    char* base_ = nullptr;
};
