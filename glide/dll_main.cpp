#include <windows.h>

#include "driver_binding.h"
#include "frame_pacing.h"
#include "window_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    driverBinding.ownModule = module;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return bindDriver() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        // Unloaded by FreeLibrary while the process lives on: a surface the
        // application never closed would strand its GDI objects, which on
        // Windows 9x come from a heap every program shares, and a 1 ms timer
        // still held would keep the whole system's timer raised. At process
        // exit (reserved not null) the system takes everything back itself.
        if (reserved == nullptr) {
            destroySurface();
            endFramePace();
        }
        releaseDriver();
        return TRUE;
    default:
        return TRUE;
    }
}
