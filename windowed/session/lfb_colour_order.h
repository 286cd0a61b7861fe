#pragma once
// The board puts every LFB write through the colour order the game chose:
// the channel order grSstWinOpen names and grLfbWriteColorFormat changes,
// and the byte and word swaps grLfbWriteColorSwizzle turns on. The game's
// own writes go through it as the game meant; a frame of ours, plain 5:6:5
// RGB, must reach the board as it is.
//
// Our exports of the two entries keep their argument words here and jump
// straight on to the runtime, as a plain forwarder does.

#include <cstddef>
#include <cstdint>

struct LfbColourOrder {
    std::uint32_t format;        // kColourFormatArgb and the rest
    std::uint32_t swizzleBytes;  // the swizzle's two words, as the game gave them
    std::uint32_t swapWords;
};
static_assert(offsetof(LfbColourOrder, format) == 0 && offsetof(LfbColourOrder, swizzleBytes) == 4 &&
                  offsetof(LfbColourOrder, swapWords) == 8,
              "the exports' assembly keeps the words at these offsets");

extern LfbColourOrder lfbColourOrder;

// An open starts the board's LFB state afresh: the order it names, no swizzle.
void lfbColourOrderAtOpen(std::uint32_t colourFormat);

// grLfbWriteRegion of 5:6:5 RGB pixels the board is to hold as they are:
// where the game's order would change them, ARGB without swizzle is put in
// force for the write and the game's order back after it.
std::uint32_t writePixelsAsTheyAre(std::uint32_t buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t stride, const void* pixels);
