#pragma once
// Argument words that show a fault in passing them on: floating patterns an
// FPU load would change (a signalling NaN, -0.0, a denormal), all bits set,
// zero, and plain values, all different, so a swapped, dropped or converted
// word is seen. Each row gets them rotated, so no two rows pass the same list.

#include <cstdint>
#include <vector>

#include "entry_table.h"

constexpr std::uint32_t kTelltaleWords[16] = {
    0x7F800001u,  // signalling NaN
    0x80000000u,  // -0.0f
    0xFFFFFFFFu,  0x00000000u,
    0x00000001u,  // smallest denormal
    0x7FC0BEEFu,  // quiet NaN with a payload
    0x3F800000u,  // 1.0f
    0xDEADBEEFu,  0x01020304u, 0xFFFFFF9Cu, 0x00010000u, 0x7FFFFFFFu,
    0x807FFFFFu,  // largest negative denormal
    0x0BADF00Du,  0x55AA55AAu, 0xC0000000u,
};

inline std::vector<std::uint32_t> telltaleWordsForRow(int index)
{
    std::vector<std::uint32_t> words;
    for (int position = 0; position < kEntryList[index].argumentBytes / 4; ++position) {
        words.push_back(kTelltaleWords[(position + index) % 16]);
    }
    // Bits in every byte, so narrowing to anything but the low byte shows.
    if (kEntryList[index].handling == Handling::GuardedByteSecondArg) {
        words[1] = 0xA5C3E19Cu;
    }
    return words;
}

// The words the runtime must receive for them: the same, but for the byte
// parameter, of which only the low 8 bits are passed on.
inline std::vector<std::uint32_t> wordsTheRuntimeReceives(int index, std::vector<std::uint32_t> words)
{
    if (kEntryList[index].handling == Handling::GuardedByteSecondArg) {
        words[1] &= 0xFFu;
    }
    return words;
}

// A result that is different for every row and has bits in both halves.
inline std::uint32_t telltaleResultForRow(int index)
{
    return 0xA5000000u | static_cast<std::uint32_t>(index) << 16 | 0x8001u;
}

// Floating results that an x87 load and store give back bit for bit.
constexpr std::uint32_t kFloatResultPatterns[] = {
    0x80000000u,  // -0.0
    0x7FC12345u,  // quiet NaN with payload
    0x00000001u,  // denormal
    0x807FFFFFu,  // negative denormal
    0xFF800000u,  // -infinity
    0x3FC00000u,  // 1.5
};
