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

    // The 8-bit level the chip puts out: the interpolation to the nearest, halves up.
    std::uint32_t shownLevel(std::uint32_t input) const { return static_cast<std::uint32_t>(level(input) + 0.5); }
};

// The colour, 0x00RRGGBB, the board's output shows for a 5:6:5 pixel: each
// channel widened to 8 bits by repeating its top bits, then through its own
// formula of the three (red, green, blue), or as it is when there are none.
inline std::uint32_t boardColourOf(std::uint16_t pixel, const BoardGammaFormula* channels)
{
    std::uint32_t r = pixel >> 11;
    std::uint32_t g = (pixel >> 5) & 0x3F;
    std::uint32_t b = pixel & 0x1F;
    std::uint32_t widened[3] = {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
    std::uint32_t colour = 0;
    for (int c = 0; c < 3; ++c) {
        colour = colour << 8 | (channels != nullptr ? channels[c].shownLevel(widened[c]) : widened[c]);
    }
    return colour;
}

// The nearest 5:6:5 of a colour, which is what a 16-bit desktop can show of it.
inline std::uint16_t nearest565(std::uint32_t colour)
{
    auto nearest = [](std::uint32_t level, std::uint32_t top) {
        return static_cast<std::uint32_t>(std::lround(level * top / 255.0));
    };
    return static_cast<std::uint16_t>(nearest(colour >> 16, 31) << 11 | nearest((colour >> 8) & 0xFF, 63) << 5 |
                                      nearest(colour & 0xFF, 31));
}
