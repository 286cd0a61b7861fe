#pragma once
// The player's gamma overrides from the environment, as the board's
// runtimes honour them. Their ini files and registry are not read.

#include <cstdint>

#include "gamma_tables.h"

struct GammaOverride {
    bool present;
    // The value as the text gave it: numerator / denominator, the
    // denominator a power of ten.
    std::uint64_t numerator;
    std::uint64_t denominator;
};

struct GammaOverrides {
    GammaOverride voodooGraphics[kChannels];  // replace the value
    GammaOverride voodoo2[kChannels];         // scale the value by override / 1.3
};

// Decimal text: digits with at most one point, after optional blanks and a
// plus sign. Anything that is not such a number is not an override.
GammaOverride parseGammaOverride(const char* text);

// "SST_RGAMMA", "SST_GGAMMA", "SST_BGAMMA", then "SST_GAMMA" for all three;
// the same with "SSTV2_" for Voodoo2.
GammaOverrides readGammaOverrides();
