#include "write_order.h"

#include <cstring>

#include "board_codes.h"

namespace {

std::uint16_t swapBytes(std::uint16_t pixel)
{
    return static_cast<std::uint16_t>(pixel << 8 | pixel >> 8);
}

std::uint16_t swapRedAndBlue(std::uint16_t pixel)
{
    return static_cast<std::uint16_t>((pixel & 0x07E0) | (pixel >> 11) | ((pixel & 0x1F) << 11));
}

}  // namespace

WriteOrder writeOrderAtOpen(std::uint32_t colourFormat)
{
    return WriteOrder{colourFormat, false, false};
}

void writeRowInOrder(const WriteOrder& order, const unsigned char* source, std::uint16_t* target, int width)
{
    std::memcpy(target, source, static_cast<std::size_t>(width) * 2);
    for (int x = 0; x + 1 < width; x += 2) {
        std::uint16_t low = target[x];
        std::uint16_t high = target[x + 1];
        if (order.swapWords) {
            std::uint16_t swapped = low;
            low = high;
            high = swapped;
        }
        if (order.swizzleBytes) {
            std::uint16_t reversedLow = swapBytes(high);
            high = swapBytes(low);
            low = reversedLow;
        }
        target[x] = low;
        target[x + 1] = high;
    }
    if (width % 2 == 1 && order.swizzleBytes) {
        target[width - 1] = swapBytes(target[width - 1]);
    }
    if (order.format == kColourFormatAbgr || order.format == kColourFormatBgra) {
        for (int x = 0; x < width; ++x) {
            target[x] = swapRedAndBlue(target[x]);
        }
    }
}
