// Which vector instructions a build may use, and whether the processor runs AVX2.
// Written once for every compiler, so that GCC, clang, MinGW and Visual C++ take the
// same paths through the same macros.

#pragma once

#include <cstdint>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

// Every x64 processor has SSE2. Visual C++ says x64 by _M_X64 (or _M_AMD64) and
// defines no __SSE2__; GCC and clang define __SSE2__ on x64 and where it is asked
// for on 32-bit x86.
#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64) || defined(_M_AMD64)
#define STOCK_TRIM_SSE2 1
#include <emmintrin.h>
#endif

// AVX2 is compiled into functions of their own, which run only where
// processorRunsAvx2() says so. Visual C++ compiles AVX2 intrinsics anywhere; GCC and
// clang are told by the functions' attribute.
#if defined(STOCK_TRIM_SSE2)
#define STOCK_TRIM_AVX2 1
#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#define STOCK_TRIM_AVX2_FUNCTION
#else
#include <cpuid.h>
#define STOCK_TRIM_AVX2_FUNCTION __attribute__((target("avx2")))
#endif
#endif

// The index of the lowest set bit of `mask`, which is not 0.
inline unsigned lowestSetBit(std::uint64_t mask) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index = 0;
    _BitScanForward64(&index, mask);
    return static_cast<unsigned>(index);
#else
    return static_cast<unsigned>(__builtin_ctzll(mask));
#endif
}

#if defined(STOCK_TRIM_AVX2)

// The registers EAX, EBX, ECX and EDX that the processor's CPUID gives for `leaf`
// and `subleaf`.
inline void processorIdentification(unsigned leaf, unsigned subleaf, unsigned registers[4]) {
#if defined(_MSC_VER) && !defined(__clang__)
    int values[4] = {};
    __cpuidex(values, static_cast<int>(leaf), static_cast<int>(subleaf));
    for (int i = 0; i < 4; ++i) {
        registers[i] = static_cast<unsigned>(values[i]);
    }
#else
    __cpuid_count(leaf, subleaf, registers[0], registers[1], registers[2], registers[3]);
#endif
}

// The register state that the system saves for the process on a switch (XCR0).
inline std::uint64_t savedRegisterState() {
#if defined(_MSC_VER) && !defined(__clang__)
    return _xgetbv(0);
#else
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<std::uint64_t>(high) << 32 | low;
#endif
}

// Whether the processor runs AVX2 and the system saves its 256-bit registers, as
// the compilers' own checks decide it.
inline bool processorRunsAvx2() {
    unsigned registers[4] = {};
    processorIdentification(0, 0, registers);
    if (registers[0] < 7) {
        return false;
    }
    processorIdentification(1, 0, registers);
    const bool systemSavesRegisters = (registers[2] >> 27 & 1U) != 0;  // OSXSAVE
    const bool avx = (registers[2] >> 28 & 1U) != 0;
    // The SSE and AVX state, bits 1 and 2; XGETBV exists only with OSXSAVE.
    if (!systemSavesRegisters || !avx || (savedRegisterState() & 6U) != 6U) {
        return false;
    }
    processorIdentification(7, 0, registers);
    return (registers[1] >> 5 & 1U) != 0;  // EBX bit 5: AVX2
}

#endif
