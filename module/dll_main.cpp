#include <windows.h>

#include "binding_platform.h"
#include "driver_binding.h"
#include "fine_timer.h"
#include "frame_pacing.h"
#include "window_chain.h"
#include "window_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    driverBinding.ownModule = module;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // Nothing is done per thread, so the game's thread starts and exits
        // need not wait for the loader lock to enter here.
        bindingPlatform.disableThreadLibraryCalls(module);
        // Before any thread can enter: the window's thread and a render
        // thread may both reach them first.
        makeSurfaceGuard();
        makeProcedureLinkGuard();
        return bindDriver() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        // Unloaded by FreeLibrary while the process lives on: a window must
        // not be left calling our procedure in unmapped code, a surface the
        // application never closed would strand its GDI objects, which on
        // Windows 9x come from a heap every program shares, a 1 ms timer
        // still held would keep the whole system's timer raised, and the
        // runtime and a WINMM we loaded are ours to give back. At process
        // exit (reserved not null) the system takes everything back itself,
        // and the runtime's and WINMM's own detach may already have run, or
        // run out of order on Windows 9x: nothing of them is called then.
        //
        // A message the window's thread is routing through our code when a
        // render thread unloads is waited for, a while: past that, a thread
        // still inside may hold the picture's guard, so the picture, the
        // guards are left as they are. The procedure's page is
        // never given back: a thread may be about to enter it.
        if (reserved == nullptr) {
            bool imageLeft = unchainWindowProcedureForUnload();
            if (imageLeft) {
                destroySurface();
            }
            endFramePace();
            releaseFineTimer();
            releaseDriver();
            if (imageLeft) {
                endSurfaceGuard();
                endProcedureLinkGuard();
            }
        }
        return TRUE;
    default:
        return TRUE;
    }
}
