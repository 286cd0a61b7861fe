// A glide2x.dll whose start-up refuses the process, as the board's runtime
// does when its PCI scan finds no board: the load fails with
// ERROR_DLL_INIT_FAILED although the file is in place.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
