/*
 * Turns environment text into gamma overrides held as integer fractions, so no floating point is
 * involved. readGammaOverrides runs the same read over two sets of names; each variable goes into
 * a small stack buffer and from there to parseGammaOverride. Nothing is cached here, so each call
 * reads the environment afresh.
 */
#include "gamma_overrides.h"

#include <windows.h>

namespace {

// Enough for any gamma; more digits would overflow the fraction.
constexpr int kMostDigits = 17;
constexpr DWORD kLongestText = 64;

struct ChannelNames {
    const char* channel[kChannels];
    const char* all;
};

const ChannelNames kVoodooGraphicsNames = {{"SST_RGAMMA", "SST_GGAMMA", "SST_BGAMMA"}, "SST_GAMMA"};
const ChannelNames kVoodoo2Names = {{"SSTV2_RGAMMA", "SSTV2_GGAMMA", "SSTV2_BGAMMA"}, "SSTV2_GAMMA"};

GammaOverride environmentOverride(const char* name)
{
    char text[kLongestText];
    DWORD length = GetEnvironmentVariableA(name, text, kLongestText);
    // The call returns 0 for a variable that is unset or empty. When the buffer is too small it
    // returns the size needed, terminator included, so a length of 64 or more means text holds no
    // usable value.
    if (length == 0 || length >= kLongestText) {
        return GammaOverride{false, 0, 1};
    }
    return parseGammaOverride(text);
}

void readChannels(const ChannelNames& names, GammaOverride (&overrides)[kChannels])
{
    GammaOverride all = environmentOverride(names.all);
    for (int channel = 0; channel < kChannels; ++channel) {
        // The name for all channels wins where it parses; otherwise each channel falls back to its
        // own name.
        overrides[channel] = all.present ? all : environmentOverride(names.channel[channel]);
    }
}

}  // namespace

GammaOverride parseGammaOverride(const char* text)
{
    GammaOverride parsed{false, 0, 1};
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    if (*text == '+') {
        ++text;
    }
    int digits = 0;
    bool afterPoint = false;
    for (; *text != '\0'; ++text) {
        if (*text == '.' && !afterPoint) {
            afterPoint = true;
        } else if (*text >= '0' && *text <= '9') {
            if (digits == kMostDigits) {
                if (!afterPoint) {
                    return GammaOverride{false, 0, 1};  // too large to be a gamma
                }
                continue;  // digits beyond these change nothing a table shows
            }
            parsed.numerator = parsed.numerator * 10 + static_cast<std::uint64_t>(*text - '0');
            parsed.denominator *= afterPoint ? 10 : 1;
            // Zeros before the point are free, but every digit after it counts because it
            // multiplies the denominator. "0.05" ends as 5 / 100 with two digits counted, and
            // neither part can pass 17 digits' worth, which fits 64 bits.
            digits += parsed.numerator != 0 || afterPoint ? 1 : 0;
            parsed.present = true;
        } else {
            break;
        }
    }
    return parsed;
}

GammaOverrides readGammaOverrides()
{
    GammaOverrides overrides;
    readChannels(kVoodooGraphicsNames, overrides.voodooGraphics);
    readChannels(kVoodoo2Names, overrides.voodoo2);
    return overrides;
}
