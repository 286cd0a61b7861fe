#pragma once
// What the board's front buffer holds while windowed, as the front-buffer
// calls, the swap and the paints see it. While windowed the board never
// swaps, so its own front buffer keeps what it held at the open; the window
// shows the frames instead, and the front buffer the game reads, locks,
// writes and renders into is made the frame the window holds.
//
// Our exports of the five buffer entries test the first two flags and jump
// straight to the runtime for every call off the front-buffer path.

#include <cstddef>
#include <cstdint>

struct FrontBufferWatch {
    // A windowed session shows a picture: the front buffer's calls are ours.
    std::uint8_t watched;
    // The game renders into the board's front buffer (only while watched).
    std::uint8_t renderingToFront;
    // The board's front buffer holds, over the frame, what the held frame
    // holds, or no frame is held yet (the board's own is then the front buffer).
    std::uint8_t boardHoldsFrame;
    // The front buffer is locked for writing.
    std::uint8_t writeLocked;
    // A paint came while the game rendered into the front buffer: a paint
    // never calls the runtime, so what was rendered is taken at the game's
    // next front-buffer call or switch back (a swap shows a newer frame).
    std::uint8_t renderingMissedByPaint;
};
static_assert(offsetof(FrontBufferWatch, watched) == 0 && offsetof(FrontBufferWatch, renderingToFront) == 1,
              "the exports' assembly reads the flags at these offsets");

extern FrontBufferWatch frontBufferWatch;

// Once a windowed open has its picture.
void startFrontBuffer();
// Wherever the picture goes.
void endFrontBuffer();
