/*
 * Applies gamma curves to rows of 565 pixels through lookup tables. buildGammaTables samples the
 * curves into one table pair for 32-bit output and one for 565; the converters then index a pair
 * with each pixel's upper 11 bits (red, green) and lower 5 (blue) and OR the two entries. The
 * tables must be filled before a row is converted.
 */
#include "gamma_tables.h"

namespace {

// 5 or 6 bits widened to 8 by repeating the top bits, as the runtime's
// table is indexed.
std::uint32_t widened5(std::uint32_t value)
{
    // 31 gives 248 | 7 = 255, so full intensity stays full.
    return value << 3 | value >> 2;
}

std::uint32_t widened6(std::uint32_t value)
{
    return value << 2 | value >> 4;
}

std::uint32_t nearest(std::uint32_t level, std::uint32_t top)
{
    // Rounds to the closest step: level 128 with top 31 gives 4095 / 255 = 16.
    return (level * top + 127) / 255;
}

}  // namespace

std::uint32_t interpolatedLevel(const GammaCurve& curve, std::uint32_t input)
{
    std::uint32_t index = input >> 3;
    std::uint32_t weight = input & 7;
    // Input 255 has index 31 and weight 7, so entry[32] is read too; the 4 rounds the division by
    // 8.
    return (curve.entry[index] * (8 - weight) + curve.entry[index + 1] * weight + 4) >> 3;
}

void buildGammaTables(const GammaCurve (&curves)[kChannels], GammaTables* tables)
{
    for (std::uint32_t index = 0; index < kRedGreenEntries; ++index) {
        std::uint32_t red = interpolatedLevel(curves[kRed], widened5(index >> 6));
        std::uint32_t green = interpolatedLevel(curves[kGreen], widened6(index & 0x3F));
        tables->redGreen32[index] = red << 16 | green << 8;
        tables->redGreen565[index] = static_cast<std::uint16_t>(nearest(red, 31) << 11 | nearest(green, 63) << 5);
    }
    for (std::uint32_t index = 0; index < kBlueEntries; ++index) {
        std::uint32_t blue = interpolatedLevel(curves[kBlue], widened5(index));
        tables->blue32[index] = blue;
        tables->blue565[index] = static_cast<std::uint16_t>(nearest(blue, 31));
    }
}

void convertRowTo32(const std::uint16_t* source, std::uint32_t* destination, std::int32_t count,
                    const GammaTables& tables)
{
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t pixel = source[i];
        destination[i] = tables.redGreen32[pixel >> 5] | tables.blue32[pixel & 0x1F];
    }
}

void convertRowIn565(std::uint16_t* pixels, std::int32_t count, const GammaTables& tables)
{
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t pixel = pixels[i];
        pixels[i] = static_cast<std::uint16_t>(tables.redGreen565[pixel >> 5] | tables.blue565[pixel & 0x1F]);
    }
}
