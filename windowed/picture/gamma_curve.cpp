#include "gamma_curve.h"

namespace {

constexpr std::uint32_t kPositiveInfinity = 0x7F800000;
constexpr std::uint32_t kFullScale = 255;
constexpr int kCurveStep = 8;

// 64-bit precision, round to nearest, every exception masked: games run the
// x87 at 24-bit precision or chop rounding, and the table must not follow them.
const std::uint16_t kOwnControlWord = 0x037F;
const float kLevels = 255.0F;
const float kHalf = 0.5F;

// Both evaluations below save the caller's x87 environment first (fnstenv
// also masks every exception), run under our own control word, clear any
// exception flag they raised and put the caller's environment back. They
// leave the x87 stack as they found it: empty, as every call finds it.
#define WITH_OWN_X87(body) \
    "fnstenv %[environment]\n\tfldcw %[controlWord]\n\t" body "fnclex\n\tfldenv %[environment]\n\t"

struct X87Environment {
    std::uint8_t bytes[28];
};

// The bits of the float 1.0F / g, g itself rounded to a float first.
std::uint32_t reciprocalBits(const ChannelGamma& gamma)
{
    X87Environment environment;
    float value;
    __builtin_memcpy(&value, &gamma.valueBits, sizeof value);
    auto numerator = static_cast<std::int64_t>(gamma.numerator);
    auto denominator = static_cast<std::int64_t>(gamma.denominator);
    float rounded;
    float reciprocal;
    asm volatile(WITH_OWN_X87("fildll %[denominator]\n\t"   // d
                              "fildll %[numerator]\n\t"     // n, d
                              "fmuls %[value]\n\t"          // v*n, d
                              "fdiv %%st(1), %%st\n\t"      // v*n/d, d
                              "fstp %%st(1)\n\t"            // g
                              "fstps %[rounded]\n\t"        // (empty)
                              "fld1\n\t"
                              "fdivs %[rounded]\n\t"        // 1/g
                              "fstps %[reciprocal]\n\t")
                 : [environment] "=m"(environment), [rounded] "=m"(rounded), [reciprocal] "=m"(reciprocal)
                 : [controlWord] "m"(kOwnControlWord), [value] "m"(value), [numerator] "m"(numerator),
                   [denominator] "m"(denominator)
                 : "memory");
    std::uint32_t bits;
    __builtin_memcpy(&bits, &reciprocal, sizeof bits);
    return bits;
}

// pow(level / 255.0F, exponent) * 255.0F + 0.5F as doubles, for a level of
// 1..254 and a finite exponent above 0: 2^(exponent * log2(level / 255)).
std::uint64_t scaledPowerBits(std::int32_t level, std::uint32_t exponentBits)
{
    X87Environment environment;
    float exponent;
    __builtin_memcpy(&exponent, &exponentBits, sizeof exponent);
    float base;
    double result;
    asm volatile(WITH_OWN_X87("flds %[exponent]\n\t"        // y
                              "fildl %[level]\n\t"          // level, y
                              "fdivs %[levels]\n\t"         // level/255, y
                              "fstps %[base]\n\t"           // y
                              "flds %[base]\n\t"            // x, y
                              "fyl2x\n\t"                   // t = y*log2(x)
                              "fld %%st(0)\n\t"             // t, t
                              "frndint\n\t"                 // i, t
                              "fxch\n\t"                    // t, i
                              "fsub %%st(1), %%st\n\t"      // f = t-i in [-1/2, 1/2], i
                              "f2xm1\n\t"                   // 2^f-1, i
                              "fld1\n\t"
                              "faddp\n\t"                   // 2^f, i
                              "fscale\n\t"                  // 2^t, i
                              "fstp %%st(1)\n\t"            // 2^t
                              "fstpl %[result]\n\t"         // as pow's double
                              "fldl %[result]\n\t"
                              "fmuls %[levels]\n\t"
                              "fstpl %[result]\n\t"
                              "fldl %[result]\n\t"
                              "fadds %[half]\n\t"
                              "fstpl %[result]\n\t")
                 : [environment] "=m"(environment), [base] "=m"(base), [result] "=m"(result)
                 : [controlWord] "m"(kOwnControlWord), [exponent] "m"(exponent), [level] "m"(level),
                   [levels] "m"(kLevels), [half] "m"(kHalf)
                 : "memory");
    std::uint64_t bits;
    __builtin_memcpy(&bits, &result, sizeof bits);
    return bits;
}

// The (FxU32) cast of a double in [0, 2^31), from its bits.
std::uint32_t truncatedBits(std::uint64_t bits)
{
    auto exponent = static_cast<std::int32_t>((bits >> 52) & 0x7FF) - 1023;
    if (exponent < 0) {
        return 0;
    }
    std::uint64_t mantissa = (bits & 0xFFFFFFFFFFFFFull) | (1ull << 52);
    return static_cast<std::uint32_t>(mantissa >> (52 - exponent));
}

}  // namespace

GammaCurve boardGammaCurve(const ChannelGamma& gamma)
{
    // pow(x, 0) is 1 for every x, 0 included; pow(x, +inf) is 0 below 1.
    bool zeroGamma = gamma.valueBits == 0 || gamma.numerator == 0;
    std::uint32_t exponentBits = zeroGamma                             ? kPositiveInfinity
                                 : gamma.valueBits == kPositiveInfinity ? 0
                                                                        : reciprocalBits(gamma);
    GammaCurve curve;
    for (int i = 0; i < kCurveEntries - 1; ++i) {
        std::int32_t level = i * kCurveStep;
        std::uint32_t entry;
        if (exponentBits == 0) {
            entry = kFullScale;
        } else if (level == 0 || exponentBits == kPositiveInfinity) {
            entry = 0;
        } else {
            entry = truncatedBits(scaledPowerBits(level, exponentBits));
        }
        curve.entry[i] = static_cast<std::uint8_t>(entry > kFullScale ? kFullScale : entry);
    }
    curve.entry[kCurveEntries - 1] = kFullScale;
    return curve;
}
