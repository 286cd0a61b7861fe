#pragma once
// The board's gamma as its runtime's source writes it, computed with the C
// runtime's pow: what the tests hold our tables and pictures against.

#include <cmath>
#include <cstdint>
#include <cstring>

inline std::uint32_t floatBitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The 33 entries that reach the chip, table[x] = (FxU32)(pow(x / 255.0F,
// 1.0F / g) * 255.0F + 0.5F) for x = 0, 8, ... 248, each float expression
// rounded to a float as the source has it, then full scale; and the chip's
// linear interpolation between them.
struct BoardGammaFormula {
    std::uint32_t entry[33];

    explicit BoardGammaFormula(float gamma)
    {
        for (int i = 0; i < 32; ++i) {
            volatile float base = i * 8 / 255.0F;
            volatile float exponent = 1.0F / gamma;
            volatile double scaled = std::pow(double(base), double(exponent)) * 255.0F + 0.5F;
            std::uint32_t value = static_cast<std::uint32_t>(scaled);
            entry[i] = value > 255 ? 255 : value;
        }
        entry[32] = 255;
    }

    double level(std::uint32_t input) const
    {
        double position = input / 8.0;
        int below = static_cast<int>(position);
        return entry[below] + (double(entry[below + 1]) - entry[below]) * (position - below);
    }
};
