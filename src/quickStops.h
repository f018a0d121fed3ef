// The search for the few bytes of a stock file that the byte scan's quick pass
// must look at, in the widest steps the processor takes.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The stops found in one stretch of a file's bytes: the positions in order, and
// where the stretch ends.
struct QuickStops {
    static constexpr std::size_t capacity = 256;
    std::size_t positions[capacity];
    std::size_t count = 0;
    std::size_t end = 0;
};

// Fills `found` with the positions of every NUL, "&", "?" and "!" of `bytes` from
// `from` on, up to `found.end`: the end of `bytes`, or earlier where the positions
// are full. Unless `from` is the end, the stretch holds at least one byte.
using QuickStopSearch = void (*)(std::string_view bytes, std::size_t from, QuickStops& found);

// The fastest search that this processor can run, chosen on the first call.
QuickStopSearch fastestQuickStopSearch();

// Every search that this build holds and this processor can run, the plain loop
// first: they find the same stops, and the tests hold them to it.
std::vector<QuickStopSearch> quickStopSearches();

// The same for a file of code units of `width` bytes (1, 2 or 4), high byte first or
// not: a search finds the units that are NUL, "&", "?" or "!" (a unit whose low byte
// is one of these but whose high bytes are not zero is none), in the whole units of
// `bytes`; `from`, the positions and `end` count units.
QuickStopSearch fastestQuickStopSearch(std::size_t width, bool bigEndian);
std::vector<QuickStopSearch> quickStopSearches(std::size_t width, bool bigEndian);

// The forms of the search that this build compiled in, by name: "plain", then
// " sse2" and " avx2" where the build holds them, whatever this processor runs.
std::string quickStopFormsCompiled();
