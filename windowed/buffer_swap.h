#pragma once
// Where a finished frame leaves the application: a board swap in full
// screen, a copy into the window otherwise.

#include "runtime_calls.h"

extern "C" EntrySignature<EntryIndex::grBufferSwap> grBufferSwap asm("__grBufferSwap@4");
