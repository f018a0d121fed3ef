// IDList's storage: the copies of the symbols in one block of bytes.

#include "idList.h"

#include <cstdint>
#include <cstring>

#include "vectorSupport.h"

// Builds a list from given symbols, tests its bytes as one block, and copies marked entries to
// another list. The test ignores where entries end, since neither question depends on it; an empty
// list passes.
IDList::IDList(std::initializer_list<std::string_view> symbols) {
    for (const std::string_view symbol : symbols) {
        push_back(symbol);
    }
}

namespace {

// Whether one of the eight bytes of `word` is `byte`.
bool wordHolds(std::uint64_t word, char byte) {
    constexpr std::uint64_t lowBits = 0x0101010101010101U;
    const std::uint64_t differences = word ^ (lowBits * static_cast<unsigned char>(byte));
    // A byte equal to `byte` is 0 after the XOR, and 0 - 1 borrows, which sets its top bit; a
    // difference of 1 gives 0 and sets none. A borrow can wrongly flag only bytes above a real
    // match, so the yes or no stays right.
    return ((differences - lowBits) & ~differences & (lowBits << 7)) != 0;
}

}  // namespace

bool IDList::isAsciiWithout(char byte) const {
    constexpr std::uint64_t highBits = 0x8080808080808080U;
    std::uint64_t seen = 0;
    bool found = false;
    std::size_t at = 0;
#if defined(STOCK_TRIM_SSE2)
    // Where the processor can, 32 bytes at a step.
    __m128i seenInSteps = _mm_setzero_si128();
    __m128i foundInSteps = _mm_setzero_si128();
    const __m128i bytes = _mm_set1_epi8(byte);
    for (; at + 32 <= bytes_.size(); at += 32) {
        const auto* const step = reinterpret_cast<const __m128i*>(bytes_.data() + at);
        const __m128i first = _mm_loadu_si128(step);
        const __m128i second = _mm_loadu_si128(step + 1);
        seenInSteps = _mm_or_si128(seenInSteps, _mm_or_si128(first, second));
        foundInSteps = _mm_or_si128(foundInSteps, _mm_or_si128(_mm_cmpeq_epi8(first, bytes),
                                                               _mm_cmpeq_epi8(second, bytes)));
    }
    // The mask gathers each lane's top bit; `highBits` then stands for any byte from 0x80 up, so
    // the last test serves all three loops.
    seen = _mm_movemask_epi8(seenInSteps) == 0 ? 0 : highBits;
    found = _mm_movemask_epi8(foundInSteps) != 0;
#endif
    for (; at + sizeof seen <= bytes_.size(); at += sizeof seen) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes_.data() + at, sizeof word);
        seen |= word;
        found = found || wordHolds(word, byte);
    }
    for (; at < bytes_.size(); ++at) {
        // The byte lands in the lowest eight bits, where `highBits` tests it too.
        seen |= static_cast<unsigned char>(bytes_[at]);
        found = found || bytes_[at] == byte;
    }
    return (seen & highBits) == 0 && !found;
}

void IDList::swap(IDList& other) noexcept {
    // The bounds are offsets into the bytes, so both must change hands together.
    bytes_.swap(other.bytes_);
    bounds_.swap(other.bounds_);
}

// `out` must be another list, as appending could move the bytes being copied.
void appendMarked(const IDList& list, const std::vector<bool>& marks, IDList& out) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (marks[i]) {
            out.push_back(list[i]);
        }
    }
}
