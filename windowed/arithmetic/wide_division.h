#pragma once
// Division of a 64-bit count by a 32-bit one. The shipped DLL links no
// compiler runtime, so the compiler's own 64-bit division routine is not
// there; this one is two 32-bit divides, and it has no floating point, so
// its result never depends on the caller's x87 settings.

#include <cstdint>

struct WideQuotient {
    std::uint64_t quotient;
    std::uint32_t remainder;
};

// The divisor must not be 0.
WideQuotient divideWide(std::uint64_t dividend, std::uint32_t divisor);
