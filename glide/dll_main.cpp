#include <windows.h>

#include "driver_binding.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/)
{
    driverBinding.ownModule = module;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return bindDriver() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        releaseDriver();
        return TRUE;
    default:
        return TRUE;
    }
}
