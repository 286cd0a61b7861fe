#include "lfb_colour_order.h"

#include "board_codes.h"
#include "runtime_calls.h"

LfbColourOrder lfbColourOrder;

void lfbColourOrderAtOpen(std::uint32_t colourFormat)
{
    lfbColourOrder = LfbColourOrder{colourFormat, 0, 0};
}

std::uint32_t writePixelsAsTheyAre(std::uint32_t buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t stride, const void* pixels)
{
    const LfbColourOrder game = lfbColourOrder;
    bool reordered = game.format != kColourFormatArgb;
    bool swizzled = game.swizzleBytes != 0 || game.swapWords != 0;
    if (reordered) {
        runtimeEntry<EntryIndex::grLfbWriteColorFormat>()(kColourFormatArgb);
    }
    if (swizzled) {
        runtimeEntry<EntryIndex::grLfbWriteColorSwizzle>()(0, 0);
    }
    std::uint32_t written = runtimeEntry<EntryIndex::grLfbWriteRegion>()(buffer, x, y, kSourceFormat565, width,
                                                                         height, stride, pixels);
    if (swizzled) {
        runtimeEntry<EntryIndex::grLfbWriteColorSwizzle>()(game.swizzleBytes, game.swapWords);
    }
    if (reordered) {
        runtimeEntry<EntryIndex::grLfbWriteColorFormat>()(game.format);
    }
    return written;
}
