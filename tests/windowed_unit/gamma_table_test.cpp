// The board's gamma table against its runtime's formula, computed here with
// the C runtime's pow, under the control words games run the x87 with.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gamma_curve.h"
#include "gamma_tables.h"

namespace {

// Gives the bit pattern of a float, the form in which ChannelGamma takes its value. Copying the
// bytes avoids the undefined behaviour of reading a float through an integer pointer.
std::uint32_t floatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// table[x] = (FxU32)(pow(x / 255.0F, 1.0F / g) * 255.0F + 0.5F), each float
// expression rounded to a float as the source has it.
std::uint32_t formulaEntry(int x, float gamma)
{
    // Being volatile, each step is stored at its declared size, which drops any extra precision an
    // x87 register would carry into the next one.
    volatile float base = x / 255.0F;
    volatile float exponent = 1.0F / gamma;
    volatile double scaled = std::pow(static_cast<double>(base), static_cast<double>(exponent)) * 255.0F + 0.5F;
    return static_cast<std::uint32_t>(scaled);
}

// Entry i answers input i * 8, and the last is set to 255 whatever the gamma, so even the curve
// for gamma 0, black elsewhere, ends at 255.
GammaCurve formulaCurve(float gamma)
{
    GammaCurve curve;
    for (int i = 0; i < kCurveEntries - 1; ++i) {
        std::uint32_t entry = formulaEntry(i * 8, gamma);
        curve.entry[i] = static_cast<std::uint8_t>(entry > 255 ? 255 : entry);
    }
    curve.entry[kCurveEntries - 1] = 255;
    return curve;
}

// Reads the x87 control word, which holds the precision, the rounding mode and the exception
// masks.
std::uint16_t controlWord()
{
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setControlWord(std::uint16_t word)
{
    asm volatile("fldcw %0" : : "m"(word));
}

std::uint16_t statusWord()
{
    std::uint16_t word;
    asm volatile("fnstsw %0" : "=m"(word));
    return word;
}

// Gamma 0 makes the exponent infinite and infinity makes it 0. 1e30 differs from infinity in entry
// 0: pow(0, 1e-30) is 0, but pow(0, 0) is 1 and gives 255.
const float kGammas[] = {0.0F, 0.8F, 1.0F, 1.3F, 1.7F, 2.2F, INFINITY, 1e30F};
// The default, 24-bit precision, and chop rounding at 64-bit precision.
const std::uint16_t kControlWords[] = {0x027F, 0x007F, 0x0C7F};

TEST(BoardGammaCurve, MatchesTheRuntimesFormulaUnderEveryControlWordAndLeavesTheWordAsFound)
{
    std::uint16_t original = controlWord();
    for (float gamma : kGammas) {
        SCOPED_TRACE(testing::Message() << "gamma " << gamma);
        // Worked out before the control word changes, so the reference does not depend on the word
        // under test.
        GammaCurve expected = formulaCurve(gamma);
        for (std::uint16_t word : kControlWords) {
            SCOPED_TRACE(testing::Message() << "control word 0x" << std::hex << word);
            setControlWord(word);
            // Flags left by earlier arithmetic would otherwise be blamed on boardGammaCurve.
            asm volatile("fnclex");
            GammaCurve curve = boardGammaCurve(ChannelGamma{floatBits(gamma), 1, 1});
            std::uint16_t after = controlWord();
            std::uint16_t status = statusWord();
            // Both words are captured first, then the original is restored, so that the checks and
            // their messages run under the normal settings.
            setControlWord(original);
            EXPECT_EQ(after, word);
            EXPECT_EQ(status & 0x3F, 0) << "exception flags left raised";
            // Bits 11 to 13 hold the top of the register stack, which is 0 again once whatever was
            // pushed has been popped.
            EXPECT_EQ((status >> 11) & 7, 0) << "x87 stack not left empty";
            for (int i = 0; i < kCurveEntries; ++i) {
                EXPECT_EQ(curve.entry[i], expected.entry[i]) << "entry " << i;
            }
        }
    }
}

TEST(BoardGammaCurve, EdgesOfTheRangeAsTheBoardShowsThem)
{
    GammaCurve black = boardGammaCurve(ChannelGamma{floatBits(0.0F), 1, 1});
    GammaCurve white = boardGammaCurve(ChannelGamma{floatBits(INFINITY), 1, 1});
    for (int i = 0; i < kCurveEntries - 1; ++i) {
        EXPECT_EQ(black.entry[i], 0) << i;
        EXPECT_EQ(white.entry[i], 255) << i;
    }
    EXPECT_EQ(black.entry[kCurveEntries - 1], 255);
    // 1.7 as the default: a mid grey of 128 shows as about 170.
    GammaCurve standard = boardGammaCurve(ChannelGamma{floatBits(1.7F), 1, 1});
    // 128 / 255 is 0.502; raised to 1 / 1.7 it is 0.667, and times 255 that is 170.
    EXPECT_NEAR(interpolatedLevel(standard, 128), 170u, 1u);
    // The fraction is the value's factor: 1 x 17 / 10 is the curve of 1.7.
    GammaCurve fraction = boardGammaCurve(ChannelGamma{floatBits(1.0F), 17, 10});
    // The bytes must match exactly, so 17 / 10 may not give a curve that is merely close to that
    // of 1.7F.
    EXPECT_EQ(std::memcmp(fraction.entry, standard.entry, sizeof standard.entry), 0);
    // Tiny and huge finite values: the table as the formula has it.
    for (float gamma : {1e-30F, 3e38F}) {
        // At 1e-30 the exponent is 1e30 and what lies below the last entry falls to 0. At 3e38 the
        // exponent is a subnormal float, and just entry 0 stays 0.
        GammaCurve expected = formulaCurve(gamma);
        GammaCurve curve = boardGammaCurve(ChannelGamma{floatBits(gamma), 1, 1});
        EXPECT_EQ(std::memcmp(curve.entry, expected.entry, sizeof curve.entry), 0) << gamma;
    }
}

// The chip's output for an 8-bit input: linear between neighbouring entries.
std::uint32_t chipLevel(const GammaCurve& curve, std::uint32_t input)
{
    // Input 20 is position 2.5, half of entry 2 and half of entry 3. Input 255 is position 31.875,
    // so entry 32 must exist.
    double position = input / 8.0;
    int below = static_cast<int>(position);
    double between = position - below;
    return static_cast<std::uint32_t>(curve.entry[below] * (1 - between) + curve.entry[below + 1] * between + 0.5);
}

TEST(GammaTables, EveryPixelAsTheBoardShowsItIn32And565)
{
    // Three different curves, so that a mix-up of channels shows as wrong pixels.
    GammaCurve curves[kChannels] = {formulaCurve(1.7F), formulaCurve(2.2F), formulaCurve(0.8F)};
    static GammaTables tables;
    buildGammaTables(curves, &tables);
    std::vector<std::uint16_t> pixels(65536);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint16_t>(i);
    }
    std::vector<std::uint32_t> shown(65536);
    convertRowTo32(pixels.data(), shown.data(), 65536, tables);
    // The 565 conversion overwrites its row, so it gets a copy.
    std::vector<std::uint16_t> nearest = pixels;
    convertRowIn565(nearest.data(), 65536, tables);

    int wrong = 0;
    for (std::uint32_t pixel = 0; pixel < 65536; ++pixel) {
        std::uint32_t r5 = pixel >> 11;
        std::uint32_t g6 = (pixel >> 5) & 0x3F;
        std::uint32_t b5 = pixel & 0x1F;
        // The top bits are repeated below to fill 8 bits, so full scale stays full scale: 31
        // becomes 248 + 7 = 255, and a green of 63 becomes 252 + 3 = 255.
        std::uint32_t red = chipLevel(curves[kRed], r5 << 3 | r5 >> 2);
        std::uint32_t green = chipLevel(curves[kGreen], g6 << 2 | g6 >> 4);
        std::uint32_t blue = chipLevel(curves[kBlue], b5 << 3 | b5 >> 2);
        std::uint32_t expected = red << 16 | green << 8 | blue;
        // Rounds to the nearest level and does not cut off low bits: a red of 170 is 20.67 on the
        // scale of 31 and becomes 21, where a shift would give 21 too, but 7 becomes 1 and not 0.
        std::uint16_t expected565 = static_cast<std::uint16_t>(std::lround(red * 31 / 255.0) << 11 |
                                                               std::lround(green * 63 / 255.0) << 5 |
                                                               std::lround(blue * 31 / 255.0));
        if ((shown[pixel] != expected || nearest[pixel] != expected565) && ++wrong <= 3) {
            ADD_FAILURE() << "pixel 0x" << std::hex << pixel << " shows 0x" << shown[pixel] << " / 0x"
                          << nearest[pixel] << ", the board 0x" << expected << " / 0x" << expected565;
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
