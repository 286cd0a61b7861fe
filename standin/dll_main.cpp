#include <windows.h>

#include "board.h"
#include "standin_control.h"

// The environment block is readable from a test's watcher thread while the
// loader lock is held, unlike anything that needs the module list.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        SetEnvironmentVariableA(kStandinStateVariable, "attached");
    } else if (reason == DLL_PROCESS_DETACH) {
        if (reserved == nullptr) {
            releaseBoardMemory();
        }
        SetEnvironmentVariableA(kStandinStateVariable, "detached");
    }
    return TRUE;
}
