#pragma once
// The board's gamma table for one channel: the 33 entries its runtime loads
// into the video output, table[x] = (FxU32)(pow(x / 255.0F, 1.0F / g) *
// 255.0F + 0.5F) for x = 0, 8, ... 248, and full scale on top.

#include <cstdint>

// g = value * numerator / denominator, where value holds the bits of a float
// already known to be +0, +inf or finite above 0. The fraction carries a
// player's override, which comes as decimal text.
struct ChannelGamma {
    std::uint32_t valueBits;
    std::uint64_t numerator;
    std::uint64_t denominator;
};

constexpr int kCurveEntries = 33;

struct GammaCurve {
    std::uint8_t entry[kCurveEntries];
};

// The same under every x87 control word; the caller's x87 environment is
// left exactly as found.
GammaCurve boardGammaCurve(const ChannelGamma& gamma);

inline bool operator==(const ChannelGamma& a, const ChannelGamma& b)
{
    return a.valueBits == b.valueBits && a.numerator == b.numerator && a.denominator == b.denominator;
}
