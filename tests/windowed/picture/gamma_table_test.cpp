// The board's gamma table against its runtime's formula, computed here with
// the C runtime's pow, under the control words games run the x87 with.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "board_gamma_formula.h"
#include "gamma_curve.h"
#include "gamma_tables.h"

namespace {

// Holds the gamma code to a reference built from BoardGammaFormula, first curve by curve and then
// pixel by pixel. The curve tests call boardGammaCurve directly and also look at the x87 state it
// leaves behind. The table test feeds reference curves to buildGammaTables, so a failure there
// comes from building or applying the tables and not from boardGammaCurve. The control word is
// state shared by the whole thread, so the test that changes it puts it back before checking
// anything.
GammaCurve formulaCurve(float gamma)
{
    BoardGammaFormula formula(gamma);
    GammaCurve curve;
    for (int i = 0; i < kCurveEntries; ++i) {
        curve.entry[i] = static_cast<std::uint8_t>(formula.entry[i]);
    }
    return curve;
}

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

// The no-wait form reads the flags without first handling a pending x87 exception.
std::uint16_t statusWord()
{
    std::uint16_t word;
    asm volatile("fnstsw %0" : "=m"(word));
    return word;
}

struct GammaRow {
    float gamma;
    // Where the board's answer is plain: every entry but the top one at this
    // level (black at 0, white at +inf); -1 elsewhere.
    int belowTop;
};

const GammaRow kGammas[] = {
    {0.0F, 0},  {0.8F, -1},     {1.0F, -1},  {1.3F, -1},   {1.7F, -1},
    {2.2F, -1}, {INFINITY, 255}, {1e30F, -1}, {1e-30F, -1}, {3e38F, -1},
};
// The default, 24-bit precision, and chop rounding at 64-bit precision.
const std::uint16_t kControlWords[] = {0x027F, 0x007F, 0x0C7F};

TEST(BoardGammaCurve, MatchesTheRuntimesFormulaUnderEveryControlWordAndLeavesTheWordAsFound)
{
    std::uint16_t original = controlWord();
    for (const GammaRow& row : kGammas) {
        float gamma = row.gamma;
        SCOPED_TRACE(testing::Message() << "gamma " << gamma);
        // The reference is computed before the control word changes, so it doesn't depend on the
        // word under test.
        GammaCurve expected = formulaCurve(gamma);
        for (std::uint16_t word : kControlWords) {
            SCOPED_TRACE(testing::Message() << "control word 0x" << std::hex << word);
            setControlWord(word);
            // Exception flags are sticky: without this, ones raised by earlier arithmetic would be
            // blamed on boardGammaCurve.
            asm volatile("fnclex");
            GammaCurve curve = boardGammaCurve(ChannelGamma{floatBitsOf(gamma), 1, 1});
            std::uint16_t after = controlWord();
            std::uint16_t status = statusWord();
            // Both words have to be read before this restore, or the control word check would see
            // the test's own value. The checks and their message formatting then run under the
            // original word.
            setControlWord(original);
            EXPECT_EQ(after, word);
            EXPECT_EQ(status & 0x3F, 0) << "exception flags left raised";
            // Bits 11 to 13 hold the top-of-stack index. Starting from 0, one value left pushed
            // would make it 7.
            EXPECT_EQ((status >> 11) & 7, 0) << "x87 stack not left empty";
            for (int i = 0; i < kCurveEntries; ++i) {
                EXPECT_EQ(curve.entry[i], expected.entry[i]) << "entry " << i;
            }
            // Rows with belowTop at -1 skip this loop. The top entry is left out because it is 255
            // for every gamma, even 0, where all the others are black.
            for (int i = 0; row.belowTop >= 0 && i < kCurveEntries - 1; ++i) {
                EXPECT_EQ(curve.entry[i], row.belowTop) << "entry " << i;
            }
            EXPECT_EQ(curve.entry[kCurveEntries - 1], 255);
        }
    }
}

TEST(BoardGammaCurve, DefaultAndFractionAsTheBoardShowsThem)
{
    // 1.7 as the default: a mid grey of 128 shows as about 170.
    GammaCurve standard = boardGammaCurve(ChannelGamma{floatBitsOf(1.7F), 1, 1});
    // 128 / 255 raised to 1 / 1.7 is about 0.667, which times 255 gives 170.
    EXPECT_NEAR(interpolatedLevel(standard, 128), 170u, 1u);
    // The fraction is the value's factor: 1 x 17 / 10 is the curve of 1.7.
    GammaCurve fraction = boardGammaCurve(ChannelGamma{floatBitsOf(1.0F), 17, 10});
    // The match must be exact to the byte, so applying the fraction may not shift even one entry
    // by rounding.
    EXPECT_EQ(std::memcmp(fraction.entry, standard.entry, sizeof standard.entry), 0);
}

TEST(GammaTables, EveryPixelAsTheBoardShowsItIn32And565)
{
    BoardGammaFormula formulas[kChannels] = {BoardGammaFormula(1.7F), BoardGammaFormula(2.2F), BoardGammaFormula(0.8F)};
    GammaCurve curves[kChannels] = {formulaCurve(1.7F), formulaCurve(2.2F), formulaCurve(0.8F)};
    static GammaTables gammaTables;
    buildGammaTables(curves, &gammaTables);
    struct Case {
        const char* what;
        const GammaTables* tables;
        const BoardGammaFormula* formulas;
    };
    const Case cases[] = {
        {"red, green and blue through 1.7, 2.2 and 0.8", &gammaTables, formulas},
        {"no gamma table: the raw frame", &replicationTables(), nullptr},
    };
    // Every 16-bit value appears once, at the index equal to itself, so shown[pixel] and
    // nearest[pixel] are the results for that pixel.
    std::vector<std::uint16_t> pixels(65536);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint16_t>(i);
    }
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        std::vector<std::uint32_t> shown(65536);
        convertRowTo32(pixels.data(), shown.data(), 65536, *sample.tables);
        std::vector<std::uint16_t> nearest = pixels;
        convertRowTo565(pixels.data(), nearest.data(), 65536, *sample.tables);

        int wrong = 0;
        for (std::uint32_t pixel = 0; pixel < 65536; ++pixel) {
            std::uint32_t expected = boardColourOf(static_cast<std::uint16_t>(pixel), sample.formulas);
            // The 565 output is judged against the 565 colour nearest to the expected 32-bit one,
            // so both conversions answer to one reference.
            std::uint16_t expected565 = nearest565(expected);
            // The count rises only on a mismatch, and only the first three are printed, so a
            // broken table doesn't flood the log with up to 65536 failures.
            if ((shown[pixel] != expected || nearest[pixel] != expected565) && ++wrong <= 3) {
                ADD_FAILURE() << "pixel 0x" << std::hex << pixel << " shows 0x" << shown[pixel] << " / 0x"
                              << nearest[pixel] << ", the board 0x" << expected << " / 0x" << expected565;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
