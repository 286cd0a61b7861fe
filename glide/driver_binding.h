#pragma once
// Finds the real Glide runtime at process attach (passing over any copy of
// this DLL in the searched directories), resolves every entry into the
// driver table, and frees the runtime at detach.

#include <windows.h>

#include "entry_table.h"

using DriverTable = void* [kEntryCount];

struct DriverBinding {
    DriverTable table;  // first: the forwarder thunks address it by symbol
    HMODULE ownModule;
    HMODULE driverModule;  // the runtime once found; null while none is held
};

extern "C" DriverBinding driverBinding;

// Typed read of one slot, for the entries this module calls itself.
template <typename Function>
inline Function driverEntry(int index)
{
    return reinterpret_cast<Function>(driverBinding.table[index]);
}

bool locateDriver();
bool bindDriver();
void releaseDriver();

constexpr UINT kLoadErrorStyle = MB_ICONERROR;  // 0x10
extern const char kLoadErrorCaption[];
extern const char kDriverNotFoundText[];
