#include "wide_division.h"

WideQuotient divideWide(std::uint64_t dividend, std::uint32_t divisor)
{
    const std::uint32_t high = static_cast<std::uint32_t>(dividend >> 32);
    const std::uint32_t low = static_cast<std::uint32_t>(dividend);
    const std::uint32_t quotientHigh = high / divisor;
    // The remainder of the high half is below the divisor, so the second
    // divide's quotient fits in 32 bits and cannot fault.
    std::uint32_t remainder = high % divisor;
    std::uint32_t quotientLow;
    asm("divl %[divisor]"
        : "=a"(quotientLow), "=d"(remainder)
        : "a"(low), "d"(remainder), [divisor] "rm"(divisor)
        : "cc");
    return WideQuotient{(static_cast<std::uint64_t>(quotientHigh) << 32) | quotientLow, remainder};
}
