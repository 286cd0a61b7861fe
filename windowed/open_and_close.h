#pragma once
// The entries that open and close the board's screen: whether a session is
// windowed is decided at the open, and what it holds is given back at the
// close, the shutdown, a full-screen reopen and a failed windowed one.

#include <cstdint>

#include "runtime_calls.h"

constexpr std::int32_t kLowerLeftScreenHeight = 384;

extern "C" {
EntrySignature<EntryIndex::grSstWinOpen> grSstWinOpen asm("__grSstWinOpen@28");
EntrySignature<EntryIndex::grSstControl> grSstControl asm("__grSstControl@4");
EntrySignature<EntryIndex::grSstWinClose> grSstWinClose asm("__grSstWinClose@0");
// Ends the windowed session as a close does, and lets grSstControl reach
// the runtime again: many games end with it alone.
EntrySignature<EntryIndex::grGlideShutdown> grGlideShutdown asm("__grGlideShutdown@0");
}
