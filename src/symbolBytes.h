// The copy of a symbol's bytes, short ones without a call.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies `count` bytes, from one to two words of type `Word`, from `from` to `to`: in
// two moves of a word that overlap where `count` is not two words, and so never
// reach beyond the `count` bytes at either end.
template <typename Word>
void copyInTwoWords(char* to, const char* from, std::size_t count) {
    Word head{};
    Word tail{};
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
}

// Copies `count` bytes from `from` to `to`, which do not overlap. Most symbols are
// short, and up to 16 bytes they are copied without a call.
inline void copySymbolBytes(char* to, const char* from, std::size_t count) {
    if (count - 8 <= 8) {
        copyInTwoWords<std::uint64_t>(to, from, count);
    } else if (count > 16) {
        std::memcpy(to, from, count);
    } else if (count >= 4) {
        copyInTwoWords<std::uint32_t>(to, from, count);
    } else if (count != 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}
