#include <windows.h>

#include "standin_control.h"

// The environment block is readable from a test's watcher thread while the
// loader lock is held, unlike anything that needs the module list.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        SetEnvironmentVariableA(kStandinStateVariable, "attached");
    } else if (reason == DLL_PROCESS_DETACH) {
        SetEnvironmentVariableA(kStandinStateVariable, "detached");
    }
    return TRUE;
}
