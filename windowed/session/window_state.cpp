#include "window_state.h"

#include <new>

#include "front_buffer_watch.h"
#include "window_gamma.h"
#include "window_platform.h"

WindowState windowState = kWindowStateAtLoad;

namespace {

// Made at the process attach, so no two threads can both find it unmade.
CRITICAL_SECTION surfaceGuard;
bool surfaceGuardMade = false;

}  // namespace

void makeSurfaceGuard()
{
    if (!surfaceGuardMade) {
        InitializeCriticalSection(&surfaceGuard);
        surfaceGuardMade = true;
    }
}

void guardSurface()
{
    windowPlatform.enterCriticalSection(&surfaceGuard);
}

void unguardSurface()
{
    windowPlatform.leaveCriticalSection(&surfaceGuard);
}

void endSurfaceGuard()
{
    if (surfaceGuardMade) {
        DeleteCriticalSection(&surfaceGuard);
        surfaceGuardMade = false;
    }
}

// The surface lives on the process heap: the DLL links no C++ runtime, so
// there is no operator new to call.
void destroySurface()
{
    guardSurface();
    WindowSurface* surface = windowState.surface;
    if (surface != nullptr) {
        surface->release();
        surface->~WindowSurface();
        HeapFree(GetProcessHeap(), 0, surface);
        windowState.surface = nullptr;
    }
    windowState.frameHeld = false;
    windowState.displayToFollow = false;
    windowState.pictureBehindFrame = false;
    windowGamma.pictureOpen = false;
    endFrontBuffer();
    unguardSurface();
}

void createSurface(HWND window, std::int32_t width, std::int32_t height)
{
    // Reopening without a close in between must not strand the old surface's objects.
    destroySurface();
    void* memory = HeapAlloc(GetProcessHeap(), 0, sizeof(WindowSurface));
    if (memory == nullptr) {
        return;
    }
    RECT area{0, 0, width, height};
    // Made before anyone can see it; only handing it over is guarded.
    auto* surface = new (memory) WindowSurface(window, &area);
    guardSurface();
    windowState.surface = surface;
    ++windowState.surfaceGeneration;
    unguardSurface();
}
