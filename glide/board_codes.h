#pragma once
// The Glide 2.x codes of the board's own that the windowed output and the
// stand-in runtime speak: buffers, lock types, write modes and source
// formats, the colour orders of LFB writes, origins and the control word
// that switches the board's output off.

#include <cstdint>

constexpr std::uint32_t kFrontBuffer = 0;
constexpr std::uint32_t kBackBuffer = 1;

// A lock's type: read or write, with the idle bit (set: no wait for the
// board to go idle) beside it.
constexpr std::uint32_t kLockReadOnly = 0;
constexpr std::uint32_t kLockWriteOnly = 1;
constexpr std::uint32_t kLockNoIdle = 0x10;

constexpr bool isWriteLock(std::uint32_t lockType)
{
    return (lockType & ~kLockNoIdle) == kLockWriteOnly;
}

// The pixels a write lock takes, and the format of a region written.
constexpr std::uint32_t kWriteMode565 = 0;
constexpr std::uint32_t kWriteModeAny = 0xFF;
constexpr std::uint32_t kSourceFormat565 = 0;

// The order of the colour channels in the pixels an LFB write takes, as
// grSstWinOpen and grLfbWriteColorFormat name it; the board holds ARGB's.
constexpr std::uint32_t kColourFormatArgb = 0;
constexpr std::uint32_t kColourFormatAbgr = 1;
constexpr std::uint32_t kColourFormatRgba = 2;
constexpr std::uint32_t kColourFormatBgra = 3;

constexpr std::uint32_t kOriginUpperLeft = 0;
constexpr std::uint32_t kOriginLowerLeft = 1;

constexpr std::uint32_t kControlDeactivate = 2;
