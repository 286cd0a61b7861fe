#pragma once
// The pass-through exports are assembly thunks expanded from the entry list;
// this is what they need from C++.

#include <windows.h>

#include "entry_table.h"

// Shows the missing-entry warning for the zero-based entry index: for a
// required entry at every call, for an optional one at its first call only.
// Called by a guarded thunk that found its slot empty.
extern "C" void reportMissingEntry(int index);

// The optional entries whose warning has shown since the DLL was loaded.
struct MissingEntryWarnings {
    bool shown[kEntryCount];
};
extern MissingEntryWarnings missingEntryWarnings;

constexpr UINT kMissingEntryStyle = MB_ICONWARNING | MB_OK;  // 0x30
extern const char kMissingEntryCaption[];
