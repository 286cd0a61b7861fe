#pragma once
// Where a finished frame leaves the application: a board swap in full
// screen, a copy into the window otherwise.

#include <cstdint>

#include "runtime_calls.h"
#include "window_state.h"

// The part of the frame that lies inside both the board's screen and the
// surface's bitmap: rows sourceY.. of the back buffer go to bitmap rows
// destinationRow.., width x height pixels. Empty when width or height is 0.
struct ReadRegion {
    std::int32_t sourceY;
    std::int32_t destinationRow;
    std::int32_t width;
    std::int32_t height;
};

ReadRegion clampedReadRegion(const WindowState& state);

extern "C" EntrySignature<EntryIndex::grBufferSwap> grBufferSwap asm("__grBufferSwap@4");
