#pragma once
// While windowed the board never swaps, so its own front buffer keeps what
// it held at the open; the window shows the frames instead. The front
// buffer the game reads, locks, writes and renders into is made the frame
// the window holds: reads are served from it, the board's front buffer is
// given it before the game locks or renders into it, and what the game
// puts there is taken back into the held frame and shown.
//
// Our exports of the five entries test the flags below and jump straight to
// the runtime for every call off that path (any other buffer, or full
// screen); the calls on it come to the functions declared here.

#include <cstddef>
#include <cstdint>

#include "runtime_calls.h"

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
    // The game has called one of the five on the front buffer since the open.
    std::uint8_t used;
    // A paint on a thread that may not call the runtime could not take what
    // the game rendered into the front buffer: taken at that thread's next
    // front-buffer call.
    std::uint8_t renderingMissedByPaint;
};
static_assert(offsetof(FrontBufferWatch, watched) == 0 && offsetof(FrontBufferWatch, renderingToFront) == 1,
              "the exports' assembly reads the flags at these offsets");

extern FrontBufferWatch frontBufferWatch;

// Once a windowed open has its picture.
void startFrontBuffer();
// Wherever the picture goes.
void endFrontBuffer();
// A swap has put the back buffer's frame into the picture: the board's front
// buffer no longer holds it.
void frontBufferAfterSwap();
// Before a paint shows the held frame: what the game rendered into the front
// buffer since is taken into it, when the paint may call the runtime
// (game_thread.h); otherwise at the game's next front-buffer call.
void takeFrontBufferRendering();
// Whether the game has used the front buffer in this windowed session.
bool frontBufferUsed();

// The calls on the front-buffer path, reached by a jump from our exports
// with the game's arguments in place.
extern "C" {
EntrySignature<EntryIndex::grLfbReadRegion> frontBufferReadRegion asm("_frontBufferReadRegion");
EntrySignature<EntryIndex::grLfbLock> frontBufferLock asm("_frontBufferLock");
EntrySignature<EntryIndex::grLfbUnlock> frontBufferUnlock asm("_frontBufferUnlock");
EntrySignature<EntryIndex::grLfbWriteRegion> frontBufferWriteRegion asm("_frontBufferWriteRegion");
EntrySignature<EntryIndex::grRenderBuffer> frontBufferRenderBuffer asm("_frontBufferRenderBuffer");
}
