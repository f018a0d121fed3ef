// IDList's storage: the copies of the symbols in one block of bytes.

#include "idList.h"

#include <cstdint>
#include <cstring>

#include "vectorSupport.h"

IDList::IDList(std::initializer_list<std::string_view> symbols) {
    for (const std::string_view symbol : symbols) {
        push_back(symbol);
    }
}

bool IDList::isAscii() const {
    constexpr std::uint64_t highBits = 0x8080808080808080U;
    std::uint64_t seen = 0;
    std::size_t at = 0;
#if defined(STOCK_TRIM_SSE2)
    // Where the processor can, 32 bytes at a step.
    __m128i seenInSteps = _mm_setzero_si128();
    for (; at + 32 <= bytes_.size(); at += 32) {
        const auto* const step = reinterpret_cast<const __m128i*>(bytes_.data() + at);
        seenInSteps = _mm_or_si128(seenInSteps,
                                   _mm_or_si128(_mm_loadu_si128(step), _mm_loadu_si128(step + 1)));
    }
    seen = _mm_movemask_epi8(seenInSteps) == 0 ? 0 : highBits;
#endif
    for (; at + sizeof seen <= bytes_.size(); at += sizeof seen) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes_.data() + at, sizeof word);
        seen |= word;
    }
    for (; at < bytes_.size(); ++at) {
        seen |= static_cast<unsigned char>(bytes_[at]);
    }
    return (seen & highBits) == 0;
}

bool IDList::holds(char byte) const {
    return bytes_.size() != 0 && std::memchr(bytes_.data(), byte, bytes_.size()) != nullptr;
}

void IDList::swap(IDList& other) noexcept {
    bytes_.swap(other.bytes_);
    bounds_.swap(other.bounds_);
}

void appendMarked(const IDList& list, const std::vector<bool>& marks, IDList& out) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (marks[i]) {
            out.push_back(list[i]);
        }
    }
}
