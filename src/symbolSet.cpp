// The hash set over an IDList's entries.

#include "symbolSet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// One slot of the table, a word, 0 for a free slot. From the low bits: where the
// symbol's bytes start in its list, its length plus one, and hash bits that the
// slot's position does not hold. A look-up checks the length and those bits in the
// slot and then reads the bytes straight from the list, without first reading the
// entry's bounds: one wait for memory fewer once the list outgrows the caches. A
// symbol too long for its length, or beyond the place's bits, takes the length
// `longSymbol` and its index in the list instead of its place.
using SymbolSlot = std::uint64_t;

// A hash table of the distinct entries of one IDList: open addressing with linear
// probing over a power-of-two number of slots. The slots are small and hold no
// symbol, so that the table stays in the processor's caches and a look-up reads one
// slot and, only on a match of the hash and the length, the symbol.
struct SymbolSet {
    // The slots come zeroed from calloc, which clears only memory that the system
    // did not hand over cleared already.
    struct FreeSlots {
        void operator()(SymbolSlot* slots) const {
            std::free(slots);
        }
    };

    const IDList* list = nullptr;
    std::unique_ptr<SymbolSlot[], FreeSlots> slots;
    std::size_t mask = 0;  // the number of slots, a power of two, less one
};

namespace {

constexpr unsigned lengthShift = 40;
constexpr unsigned tagShift = 48;
constexpr std::uint64_t placeMask = (std::uint64_t(1) << lengthShift) - 1;
constexpr std::uint64_t longSymbol = 0xFF;

// How many symbols apart the batch loops below fetch a slot, then its symbol, and
// look the symbol up.
constexpr std::size_t lookAhead = 8;

std::size_t slotCountFor(std::size_t entries) {
    // At most three quarters full: a probe still ends after a slot or two for most
    // symbols, and the table of a list of a few million symbols, which the caches
    // no longer hold, takes half the memory that a half-full one would.
    std::size_t count = 16;
    while (count < entries + entries / 3) {
        count *= 2;
    }
    return count;
}

std::uint64_t wordAt(const char* at) {
    return symbolWordAt<std::uint64_t>(at);
}

std::uint32_t halfWordAt(const char* at) {
    return symbolWordAt<std::uint32_t>(at);
}

// One word more into the hash: a multiplication spreads every bit of it upwards, the
// shift brings the high bits down again.
std::uint64_t mixIn(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9U;
    return hash ^ (hash >> 31);
}

// The slot's position takes the low bits of the hash, the tag the high ones.
std::uint64_t tagOf(std::uint64_t hash) {
    return hash >> tagShift;
}

// Asks the processor to start reading the memory at `address`; a hint only.
void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Most symbols are a few bytes long: they are read in whole words, the words of a
// symbol of four to seven bytes, or of the last eight of a longer one, overlapping
// those before them. The length goes in with the first word, so that the overlap
// cannot make two symbols of different lengths alike.
inline std::uint64_t hashOf(std::string_view symbol) {
    const char* const at = symbol.data();
    const std::size_t size = symbol.size();
    std::uint64_t hash = 0x9E3779B97F4A7C15U ^ size;
    if (size >= sizeof(std::uint64_t)) {
        for (std::size_t i = 0; i + sizeof(std::uint64_t) < size; i += sizeof(std::uint64_t)) {
            hash = mixIn(hash, wordAt(at + i));
        }
        hash = mixIn(hash, wordAt(at + size - sizeof(std::uint64_t)));
    } else if (size >= sizeof(std::uint32_t)) {
        const std::uint64_t last = halfWordAt(at + size - sizeof(std::uint32_t));
        hash = mixIn(hash, halfWordAt(at) | last << 32);
    } else if (size > 0) {
        const auto byteAt = [at](std::size_t i) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(at[i]));
        };
        hash = mixIn(hash, byteAt(0) | byteAt(size / 2) << 8 | byteAt(size - 1) << 16);
    }
    hash *= 0x94D049BB133111EBU;
    return hash ^ (hash >> 29);
}

// The slot that files `symbol`, entry `index` of `list`, under `hash`.
SymbolSlot slotFor(const IDList& list, std::size_t index, std::string_view symbol,
                   std::uint64_t hash) {
    const auto place = static_cast<std::uint64_t>(symbol.data() - list.data());
    const std::uint64_t tag = tagOf(hash) << tagShift;
    if (symbol.size() < longSymbol - 1 && place <= placeMask) {
        return tag | (symbol.size() + 1) << lengthShift | place;
    }
    return tag | longSymbol << lengthShift | index;
}

// Whether the occupied slot `at` files `symbol`, whose hash has the tag `tag`.
inline bool holds(const SymbolSet& set, SymbolSlot at, std::uint64_t tag, std::string_view symbol) {
    if (at >> tagShift != tag) {
        return false;
    }
    const std::uint64_t length = at >> lengthShift & 0xFF;
    if (length == longSymbol) {
        return sameSymbol((*set.list)[at & placeMask], symbol);
    }
    return length == symbol.size() + 1 &&
           sameBytes(set.list->data() + (at & placeMask), symbol.data(), symbol.size());
}

// The slot holding `symbol`, or the free slot where it would go.
inline std::size_t findSlot(const SymbolSet& set, std::uint64_t hash, std::string_view symbol) {
    const std::size_t mask = set.mask;
    const std::uint64_t tag = tagOf(hash);
    std::size_t slot = hash & mask;
    for (;;) {
        const SymbolSlot at = set.slots[slot];
        if (at == 0 || holds(set, at, tag, symbol)) {
            return slot;
        }
        slot = (slot + 1) & mask;
    }
}

// Calls `visit(index, symbol, hash)` for every entry of `symbols` in order. Look-ups land
// on the table at random, and a match of the hash then reads the symbol from
// wherever its list keeps it: each a wait for memory. So the first slot of a symbol
// is fetched some symbols before its look-up, and halfway there, with that slot at
// hand and when the tags agree, the bytes of the list entry it names (or, for a long
// one, the bounds that the comparison reads to find them); several of those reads
// are then under way at once.
template <typename Visit>
void forEachHashed(const SymbolSet& set, const IDList& symbols, Visit visit) {
    constexpr std::size_t ring = 2 * lookAhead;
    const std::size_t mask = set.mask;
    std::uint64_t hashes[ring];
    const std::size_t count = symbols.size();
    // The three stages of symbol `i`. The last of them reads the hash that the first
    // of symbol `i + ring` then writes over.
    const auto start = [&](std::size_t i) {
        const std::uint64_t hash = hashOf(symbols[i]);
        prefetch(&set.slots[hash & mask]);
        hashes[i % ring] = hash;
    };
    const auto fetch = [&](std::size_t i) {
        const std::uint64_t hash = hashes[i % ring];
        const SymbolSlot slot = set.slots[hash & mask];
        if (slot != 0 && slot >> tagShift == tagOf(hash)) {
            const std::uint64_t at = slot & placeMask;
            if ((slot >> lengthShift & 0xFF) == longSymbol) {
                prefetch(set.list->endOf(at));
            } else {
                prefetch(set.list->data() + at);
            }
        }
    };
    const auto finish = [&](std::size_t i) { visit(i, symbols[i], hashes[i % ring]); };
    // Step `i` finishes symbol i - ring, fetches for symbol i - lookAhead and starts
    // symbol i, where there are such symbols.
    const auto step = [&](std::size_t i) {
        if (i >= ring) {
            finish(i - ring);
        }
        if (i >= lookAhead && i - lookAhead < count) {
            fetch(i - lookAhead);
        }
        if (i < count) {
            start(i);
        }
    };
    std::size_t i = 0;
    for (; i < ring; ++i) {
        step(i);
    }
    // Every stage has its symbol here: the loop that most symbols take asks nothing.
    for (; i < count; ++i) {
        finish(i - ring);
        fetch(i - lookAhead);
        start(i);
    }
    for (; i < count + ring; ++i) {
        step(i);
    }
}

}  // namespace

std::uint64_t symbolHash(std::string_view symbol) {
    return hashOf(symbol);
}

void SymbolSetDeleter::operator()(SymbolSet* set) const {
    delete set;
}

SymbolSetPtr makeSymbolSet(const IDList& list) {
    const std::size_t count = slotCountFor(list.size());
    SymbolSetPtr set(new SymbolSet{&list, {}, count - 1});
    set->slots.reset(static_cast<SymbolSlot*>(std::calloc(count, sizeof(SymbolSlot))));
    if (!set->slots) {
        throw std::bad_alloc();
    }
    SymbolSet& table = *set;
    // Indices fit in the place's bits: a list of 2^40 strings would take 16 TiB.
    forEachHashed(table, list,
                  [&table, &list](std::size_t index, std::string_view symbol, std::uint64_t hash) {
                      SymbolSlot& slot = table.slots[findSlot(table, hash, symbol)];
                      if (slot == 0) {
                          slot = slotFor(list, index, symbol, hash);
                      }
                  });
    return set;
}

bool containsSymbol(const SymbolSet& set, std::string_view symbol) {
    return set.slots[findSlot(set, hashOf(symbol), symbol)] != 0;
}

std::vector<bool> markMissing(const SymbolSet& set, const IDList& symbols) {
    std::vector<bool> missing(symbols.size());
    forEachHashed(set, symbols,
                  [&set, &missing](std::size_t index, std::string_view symbol, std::uint64_t hash) {
                      if (set.slots[findSlot(set, hash, symbol)] == 0) {
                          missing[index] = true;
                      }
                  });
    return missing;
}
