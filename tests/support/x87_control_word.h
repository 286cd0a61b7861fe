#pragma once
// The x87 control word as a game leaves it: Glide, Direct3D and the Quake
// engines run with 24-bit precision, some with chop rounding too.

#include <cstdint>

// 24-bit precision, round to nearest, every exception masked.
constexpr std::uint16_t kSinglePrecisionNearest = 0x007F;
constexpr std::uint16_t kSinglePrecisionChop = 0x0C7F;
constexpr std::uint16_t kDoublePrecisionNearest = 0x027F;
constexpr std::uint16_t kExtendedPrecisionNearest = 0x037F;

inline std::uint16_t x87ControlWord()
{
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

inline void setX87ControlWord(std::uint16_t word)
{
    asm volatile("fldcw %0" : : "m"(word));
}
