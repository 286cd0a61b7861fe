/*
 * Fills in the header of a top-down bitmap and, for 16-bit pictures, the channel masks after it.
 */
#include "bitmap_description.h"

namespace {

void storeMask(RGBQUAD& entry, DWORD mask)
{
    // Copied as raw bytes because BI_BITFIELDS takes the first three colour entries as DWORD
    // masks.
    __builtin_memcpy(&entry, &mask, sizeof mask);
}

}  // namespace

void describeBitmap(SurfaceBitmapInfo* info, LONG width, LONG height, WORD bitCount)
{
    LONG rowPixels = bitmapRowPixels(width);
    BITMAPINFOHEADER& header = info->header;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = rowPixels;
    header.biHeight = -height;  // top row first, as the board delivers it
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = bitCount == kFrameBits ? BI_BITFIELDS : BI_RGB;
    // A 16-bit picture 5 wide and 3 high has rows of 8 pixels, so 48 bytes.
    header.biSizeImage = static_cast<DWORD>(rowPixels * (bitCount / 8) * height);
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    if (bitCount == kFrameBits) {
        storeMask(info->colours[0], kRedMask);
        storeMask(info->colours[1], kGreenMask);
        storeMask(info->colours[2], kBlueMask);
    }
}
