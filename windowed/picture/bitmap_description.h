#pragma once
// How the window's pictures are laid out: top row first, rows a whole
// number of 4 pixels wide, 16-bit 5:6:5 as the board delivers its frames or
// 32-bit 0x00RRGGBB for a picture through the board's gamma.

#include <windows.h>

#include <cstdint>

struct SurfaceBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[257];  // for 16 bits, the first three hold the channel masks
};

constexpr DWORD kRedMask = 0xF800;
constexpr DWORD kGreenMask = 0x07E0;
constexpr DWORD kBlueMask = 0x001F;

constexpr WORD kFrameBits = 16;
constexpr WORD kTruecolourBits = 32;

// Pixels per bitmap row for a picture this wide.
inline LONG bitmapRowPixels(LONG width)
{
    return (width + 3) & ~3;
}

// The description CreateDIBSection takes, image size included.
void describeBitmap(SurfaceBitmapInfo* info, LONG width, LONG height, WORD bitCount);
