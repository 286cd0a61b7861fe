/*
 * Decides whether the window's picture goes through gamma tables and keeps those tables current.
 * The inputs sit in the global windowGamma; code that changes one calls refreshWindowGamma
 * afterwards, which works out each channel's gamma and rebuilds only on a difference.
 * windowGammaTables hands out the result, or null when no gamma applies. The screen ramp functions
 * compare snapshots to tell whether the display's own ramp has changed, in which case the tables
 * are not applied.
 */
#include "window_gamma.h"

#include "gdi_platform.h"

WindowGamma windowGamma;
GammaTableBuilder gammaTableBuilder = buildGammaTables;

namespace {

constexpr std::uint32_t kSignBit = 0x80000000;
constexpr std::uint32_t kExponentBits = 0x7F800000;
constexpr std::uint32_t kMantissaBits = 0x007FFFFF;
constexpr std::uint32_t kOne = 0x3F800000;  // 1.0F
// Voodoo2's overrides scale the value by override / 1.3.
constexpr std::uint64_t kVoodoo2OverrideNumeratorScale = 10;
constexpr std::uint64_t kVoodoo2OverrideDenominatorScale = 13;

ChannelGamma channelGamma(BoardKind kind, std::uint32_t valueBits, const GammaOverride& voodooGraphics,
                          const GammaOverride& voodoo2)
{
    if (kind == BoardKind::VoodooGraphics && voodooGraphics.present) {
        // The override stands alone here: with the value fixed at 1.0, the fraction is the gamma.
        return ChannelGamma{kOne, voodooGraphics.numerator, voodooGraphics.denominator};
    }
    if (kind == BoardKind::Voodoo2 && voodoo2.present) {
        // An override of 1.7 arrives as 17 / 10 and becomes 170 / 130, so a value of 1.3 yields
        // 1.7. The parser's 17-digit limit leaves room for both factors in 64 bits.
        return ChannelGamma{valueBits, voodoo2.numerator * kVoodoo2OverrideNumeratorScale,
                            voodoo2.denominator * kVoodoo2OverrideDenominatorScale};
    }
    return ChannelGamma{valueBits, 1, 1};
}

bool sameGammas(const ChannelGamma (&a)[kChannels], const ChannelGamma (&b)[kChannels])
{
    for (int channel = 0; channel < kChannels; ++channel) {
        // Fractions are compared as written, so 1 / 1 and 10 / 10 count as different; that costs a
        // rebuild, not a wrong table.
        if (!(a[channel] == b[channel])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool boardDefinesGamma(std::uint32_t valueBits)
{
    if ((valueBits & kSignBit) != 0) {
        return false;  // -0, negative values, -inf and negative NaNs
    }
    // With all exponent bits set, a zero mantissa is +inf, which is accepted, and any other is a
    // NaN, which is not.
    return (valueBits & kExponentBits) != kExponentBits || (valueBits & kMantissaBits) == 0;
}

const GammaTables* windowGammaTables()
{
    return windowGamma.applies ? &windowGamma.tables : nullptr;
}

void startWindowGamma(bool screenRampChanged)
{
    // Forgetting the value returns the picture to the board's default, while a ramp change noted
    // earlier stays noted.
    windowGamma.valueSet = false;
    windowGamma.screenRampChanged = windowGamma.screenRampChanged || screenRampChanged;
    refreshWindowGamma();
}

void refreshWindowGamma()
{
    WindowGamma& gamma = windowGamma;
    // The environment is read once; later changes to it have no effect.
    if (!gamma.overridesRead) {
        gamma.overrides = readGammaOverrides();
        gamma.overridesRead = true;
    }
    BoardKind kind = gamma.queried ? boardKindOf(gamma.query, gamma.selectedBoard) : BoardKind::None;
    // A Rush has no gamma table; a board we do not know shows what it shows.
    if ((kind != BoardKind::VoodooGraphics && kind != BoardKind::Voodoo2) || gamma.screenRampChanged) {
        gamma.applies = false;
        return;
    }
    std::uint32_t defaultBits = kind == BoardKind::VoodooGraphics ? kVoodooGraphicsDefaultGamma : kVoodoo2DefaultGamma;
    std::uint32_t valueBits = gamma.valueSet ? gamma.valueBits : defaultBits;
    ChannelGamma wanted[kChannels];
    for (int channel = 0; channel < kChannels; ++channel) {
        wanted[channel] = channelGamma(kind, valueBits, gamma.overrides.voodooGraphics[channel],
                                       gamma.overrides.voodoo2[channel]);
    }
    // tablesFor describes the tables only while applies is true, so after a spell without gamma
    // they are rebuilt even for equal values.
    if (gamma.applies && sameGammas(wanted, gamma.tablesFor)) {
        return;
    }
    GammaCurve curves[kChannels];
    for (int channel = 0; channel < kChannels; ++channel) {
        curves[channel] = boardGammaCurve(wanted[channel]);
        gamma.tablesFor[channel] = wanted[channel];
    }
    gammaTableBuilder(curves, &gamma.tables);
    gamma.applies = true;
}

ScreenRamp screenRamp()
{
    ScreenRamp ramp;
    // A null window gives the DC of the whole screen, which must be released again.
    HDC screen = gdiPlatform.getDC(nullptr);
    ramp.read = gdiPlatform.getDeviceGammaRamp(screen, ramp.levels) != FALSE;
    gdiPlatform.releaseDC(nullptr, screen);
    return ramp;
}

bool screenRampChangedSince(const ScreenRamp& before)
{
    // A ramp that cannot be read counts as unchanged, so the window keeps its own gamma.
    if (!before.read) {
        return false;
    }
    ScreenRamp after = screenRamp();
    if (!after.read) {
        return false;
    }
    for (int channel = 0; channel < 3; ++channel) {
        for (int level = 0; level < 256; ++level) {
            if (after.levels[channel][level] != before.levels[channel][level]) {
                return true;
            }
        }
    }
    return false;
}
