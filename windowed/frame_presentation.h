#pragma once
// Where a finished frame leaves the application: a board swap in full
// screen, a copy into the window otherwise.

#include <windows.h>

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

// For the window's procedure; each takes the surface's guard itself.
//
// Whether a windowed session holds a frame for this window and its client
// area (given back) can show one.
bool heldFrameClient(HWND window, RECT* client);
// The held frame shown again at the window's current client size, as a swap
// into that client would show it, from the bitmap alone: no read from the
// board and no pace wait.
void showHeldFrame(HWND window);
// The display's mode changed: the picture is made for the new depth at once,
// or, while a swap is reading into it or the depth cannot be had, at the
// next swap or paint.
void followDisplayChange(HWND window);
