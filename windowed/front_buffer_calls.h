#pragma once
// The front buffer's calls while windowed, reached by a jump from our
// exports of the five buffer entries (front_buffer_entries.cpp) with the
// game's arguments in place: reads are served from the held frame, the
// board's front buffer is given it before the game locks or renders into
// it, and what the game puts there is taken back into the held frame and
// shown. Every call off that path (any other buffer, or full screen) jumps
// straight to the runtime.

#include "runtime_calls.h"

extern "C" {
EntrySignature<EntryIndex::grLfbReadRegion> frontBufferReadRegion asm("_frontBufferReadRegion");
EntrySignature<EntryIndex::grLfbLock> frontBufferLock asm("_frontBufferLock");
EntrySignature<EntryIndex::grLfbUnlock> frontBufferUnlock asm("_frontBufferUnlock");
EntrySignature<EntryIndex::grLfbWriteRegion> frontBufferWriteRegion asm("_frontBufferWriteRegion");
EntrySignature<EntryIndex::grRenderBuffer> frontBufferRenderBuffer asm("_frontBufferRenderBuffer");
}
