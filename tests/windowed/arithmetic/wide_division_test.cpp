// The 64-by-32 division the pace and the picture placement share, against
// the compiler's own 64-bit division.
#include <gtest/gtest.h>

#include <cstdint>

#include "wide_division.h"

namespace {

struct DivisionCase {
    std::uint64_t dividend;
    std::uint32_t divisor;
};

const DivisionCase kDivisionCases[] = {
    {0, 1},
    {7, 7},
    {0xffffffffull, 1},
    {0x100000000ull, 1},
    {0xffffffffffffffffull, 1},
    {0xffffffffffffffffull, 0xffffffffu},
    {0xfffffffeffffffffull, 0xffffffffu},  // a high half just below the divisor
    {(1ull << 40) + 12345, 1193182},
    {10000000, 60},
    {100ull * 3600 * 10000000 * 1000, 10000000},
    {640ull * 0x7fffffff + 239, 480},
};

TEST(WideDivision, GivesTheQuotientAndRemainderOfEveryDivision)
{
    for (const DivisionCase& sample : kDivisionCases) {
        SCOPED_TRACE(testing::Message() << sample.dividend << " / " << sample.divisor);
        WideQuotient result = divideWide(sample.dividend, sample.divisor);
        EXPECT_EQ(result.quotient, sample.dividend / sample.divisor);
        EXPECT_EQ(result.remainder, sample.dividend % sample.divisor);
    }
}

}  // namespace
