#pragma once
// How the stand-in's board takes the pixels of a region write: through the
// colour order in force, as a board does. ARGB and RGBA leave 5:6:5 pixels
// as they are; in ABGR and BGRA blue comes in the top bits, so red and blue
// trade places. The swizzle works on the 32-bit words the pixels come in,
// two to a word, the first in the low half: the word swap trades the halves
// and the byte swizzle reverses the four bytes (both together swap the two
// bytes of each pixel). A row's odd last pixel comes alone, and only the
// byte swizzle touches it, swapping its two bytes. A write lock's pointer is
// the buffer's own memory, which takes the pixels as they are.

#include <cstdint>

struct WriteOrder {
    std::uint32_t format;  // kColourFormatArgb and the rest
    bool swizzleBytes;
    bool swapWords;
};

// What an open puts in force: the order it names, no swizzle.
WriteOrder writeOrderAtOpen(std::uint32_t colourFormat);

// One row of a region write, width pixels read from `source` (any
// alignment), into the board's row as it then holds them.
void writeRowInOrder(const WriteOrder& order, const unsigned char* source, std::uint16_t* target, int width);
