#include "quickStops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "caseName.h"
#include "guardedBytes.h"
#include "vectorSupport.h"

namespace {

using namespace std::string_literals;

// Every stop of `bytes` from `from` on, found by `search` stretch after stretch. The
// bytes end at an unreadable page: a search must not read past them.
// With code units of `width` bytes, `from` and the stops count units.
std::vector<std::size_t> allStops(QuickStopSearch search, std::string_view bytes,
                                  std::size_t from = 0, std::size_t width = 1) {
    std::vector<std::size_t> stops;
    QuickStops found;
    const std::size_t count = bytes.size() / width;
    while (from < count) {
        search(bytes, from, found);
        EXPECT_GT(found.end, from);
        EXPECT_LE(found.end, count);
        EXPECT_LE(found.count, QuickStops::capacity);
        if (found.end <= from || found.end > count || found.count > QuickStops::capacity) {
            break;
        }
        stops.insert(stops.end(), found.positions, found.positions + found.count);
        from = found.end;
    }
    return stops;
}

// The widest search looks at 256 bytes a step.
constexpr std::size_t widestStep = 256;

bool isStop(unsigned char byte) {
    return byte == 0 || byte == '&' || byte == '?' || byte == '!';
}

std::vector<std::size_t> expectedStops(const std::string& bytes, std::size_t from = 0) {
    std::vector<std::size_t> stops;
    for (std::size_t at = from; at < bytes.size(); ++at) {
        if (isStop(static_cast<unsigned char>(bytes[at]))) {
            stops.push_back(at);
        }
    }
    return stops;
}

TEST(QuickStops, TheFastestSearchIsTheWidestThisProcessorRuns) {
    EXPECT_EQ(fastestQuickStopSearch(), quickStopSearches().back());
    for (const std::size_t width : {1, 2, 4}) {
        for (const bool bigEndian : {false, true}) {
            EXPECT_EQ(fastestQuickStopSearch(width, bigEndian),
                      quickStopSearches(width, bigEndian).back());
        }
    }
}

// Told from the compilers' own macros, not the code's: every x64 build holds the
// vector forms, also one that defines no __SSE2__, as Visual C++ does not (this file
// is also built so, as the test quick-stops-without-sse2-macro).
TEST(QuickStops, EveryX64BuildHoldsTheVectorForms) {
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_EQ(quickStopFormsCompiled(), "plain sse2 avx2");
#else
    EXPECT_EQ(quickStopFormsCompiled().rfind("plain", 0), 0U);
#endif
}

#if defined(STOCK_TRIM_AVX2) && (defined(__GNUC__) || defined(__clang__))
// The check of the processor that every compiler builds gives the answer of GCC's and
// clang's own, on the machine and under an emulated processor without AVX2.
TEST(QuickStops, Avx2IsFoundAsTheCompilerFindsIt) {
    EXPECT_EQ(processorRunsAvx2(), __builtin_cpu_supports("avx2") != 0);
}
#endif

// Each byte value at each place of three steps of the widest search, among bytes
// that are no stops but share a half byte with one (with "&": "6", "V", 0x86; with
// "?": "O", 0x7F, 0xBF; with NUL: " ", "p", 0x80; with "!": "1", "a", 0x81), "Y" and
// "<": every search must find it exactly where it stands.
TEST(QuickStops, FindEveryByteValueAtEveryPlace) {
    const std::string filler =
        "6V\x86O\x7F\xBF p\x80"
        "1a\x81Y<";
    std::string base;
    while (base.size() < 3 * widestStep + 5) {
        base += filler;
    }
    for (std::size_t at = 0; at < base.size(); ++at) {
        const GuardedBytes guarded(base);
        std::string bytes = base;
        for (int value = 0; value < 256; ++value) {
            bytes[at] = guarded.data()[at] = static_cast<char>(value);
            for (const QuickStopSearch search : quickStopSearches()) {
                ASSERT_EQ(allStops(search, guarded.view()), expectedStops(bytes))
                    << "byte " << value << " at " << at;
            }
        }
    }
}

// Inputs of every length across a few of the widest steps, each ending where the
// readable memory does, from every start within the first block: the tail of each
// search stays within the input.
TEST(QuickStops, ReadNothingPastTheEndAtAnyLength) {
    std::string base;
    while (base.size() < 3 * widestStep + 7) {
        base += "ab&cdefghY?ijklmnopqrstuvwxyz0123456789<>/=\"'\xC4\x85";
    }
    for (std::size_t length = 0; length <= base.size(); ++length) {
        const std::string bytes = base.substr(0, length);
        const GuardedBytes guarded(bytes);
        for (const QuickStopSearch search : quickStopSearches()) {
            for (std::size_t from = 0; from < std::min<std::size_t>(length, 65); ++from) {
                ASSERT_EQ(allStops(search, guarded.view(), from), expectedStops(bytes, from))
                    << length << " from " << from;
            }
        }
    }
}

// Code units of 2 and 4 bytes in both byte orders.
struct UnitForm {
    std::size_t width;
    bool bigEndian;
};

// `units` as a file of `form` stores them.
std::string storedUnits(const std::vector<std::uint32_t>& units, UnitForm form) {
    std::string bytes;
    for (const std::uint32_t unit : units) {
        for (std::size_t i = 0; i < form.width; ++i) {
            const std::size_t shift = 8 * (form.bigEndian ? form.width - 1 - i : i);
            bytes += static_cast<char>(unit >> shift & 0xFF);
        }
    }
    return bytes;
}

// Each unit value at each place of three blocks, among units that hold a stop's byte
// beside other bytes: only a unit that is NUL, "&", "?" or "!" as a whole is a stop
// (U+2600 and U+2126 hold the byte of "&", U+263C that of "<", U+0100 a zero byte).
// A last byte or two that make no whole unit are no unit at all.
TEST(QuickStopUnits, AreFoundWholeAtEveryPlace) {
    const std::vector<std::uint32_t> filler = {0x2600, 0x2126, 0x263C,  0x213F,   0x3F00,
                                               0x0100, 0x2100, 0x10026, 0x260000, 'x'};
    const std::vector<std::uint32_t> values = {0,      '&',    '?',    '!',     0x2600,
                                               0x3F00, 0x0021, 0x1000, 0x10026, 'Y'};
    for (const UnitForm form :
         {UnitForm{2, false}, UnitForm{2, true}, UnitForm{4, false}, UnitForm{4, true}}) {
        const std::uint32_t widest = form.width == 2 ? 0xFFFF : 0xFFFFFFFF;
        std::vector<std::uint32_t> base;
        while (base.size() * form.width < 3 * 64 + 5) {
            base.push_back(filler[base.size() % filler.size()] & widest);
        }
        for (std::size_t at = 0; at < base.size(); ++at) {
            for (const std::uint32_t value : values) {
                std::vector<std::uint32_t> units = base;
                units[at] = value & widest;
                std::vector<std::size_t> expected;
                for (std::size_t i = 0; i < units.size(); ++i) {
                    if (units[i] == 0 || units[i] == '&' || units[i] == '?' || units[i] == '!') {
                        expected.push_back(i);
                    }
                }
                const std::string bytes =
                    storedUnits(units, form) + "&\0"s.substr(0, at % form.width);
                const GuardedBytes guarded(bytes);
                for (const QuickStopSearch search : quickStopSearches(form.width, form.bigEndian)) {
                    ASSERT_EQ(allStops(search, guarded.view(), 0, form.width), expected)
                        << form.width << (form.bigEndian ? " BE" : " LE") << ": " << value << " at "
                        << at;
                }
            }
        }
    }
}

struct StopCase {
    const char* name;
    std::string bytes;
    std::size_t from;
};

class QuickStopCases : public ::testing::TestWithParam<StopCase> {};

TEST_P(QuickStopCases, AreFoundAlikeByEverySearch) {
    const StopCase& c = GetParam();
    const GuardedBytes guarded(c.bytes);
    for (const QuickStopSearch search : quickStopSearches()) {
        EXPECT_EQ(allStops(search, guarded.view(), c.from), expectedStops(c.bytes, c.from));
    }
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string bytes;
    for (std::size_t i = 0; i < times; ++i) {
        bytes += text;
    }
    return bytes;
}

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, QuickStopCases,
    ::testing::Values(
        StopCase{"Empty", "", 0}, StopCase{"ShorterThanABlock", "<a>&amp;?\0<!-- --></a>"s, 0},
        StopCase{"NoStop", repeated("<product>x</product>", 40), 0},
        // More stops than the positions hold, in every block.
        StopCase{"OnlyStops", repeated("&?\0!"s, 300), 0},
        StopCase{"TwoStopsInThree", repeated("&x?", 400), 0},
        StopCase{"StopsAcrossBlockEnds", repeated("x", 62) + "&&" + repeated("x", 62) + "?!", 0},
        StopCase{"FromInsideABlock", repeated("a&b?", 100), 37},
        StopCase{"FromTheLastByte", repeated("&", 130), 129},
        StopCase{"BytesBeyondAscii", repeated("\xC4\x85\xE2\x80\x94&\xFF\xA6\xB9\xBF", 50), 0}),
    CaseName());

}  // namespace
