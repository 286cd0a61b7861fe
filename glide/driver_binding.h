#pragma once
// Finds the real Glide runtime at process attach (passing over any copy of
// this DLL in the searched directories), resolves the entries into the
// driver table (every required one, the optional ones it has), and frees the
// runtime when the DLL is unloaded.

#include <windows.h>

#include "entry_table.h"

using DriverTable = void* [kEntryCount];

struct DriverBinding {
    DriverTable table;  // first: the forwarder thunks address it by symbol
    HMODULE ownModule;
    HMODULE driverModule;  // the runtime once found; null while none is held
};

extern "C" DriverBinding driverBinding;

constexpr UINT kPathBufferSize = 512;

// The last candidate file that was there but failed to load, for the box.
struct RefusedLoad {
    bool happened;
    DWORD error;  // GetLastError of that load
    char directory[kPathBufferSize];
};

// Loads the runtime from the Windows, else the System directory; a file
// that is there but does not load is noted in `refused`.
bool locateDriver(RefusedLoad& refused);
bool bindDriver();
void releaseDriver();

constexpr UINT kLoadErrorStyle = MB_ICONERROR;  // 0x10
extern const char kLoadErrorCaption[];
extern const char kDriverNotFoundText[];
