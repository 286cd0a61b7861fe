#include "gdi_platform.h"

namespace {

BOOL WINAPI noDeviceGammaRamp(HDC, LPVOID)
{
    return FALSE;
}

BOOL WINAPI firstDeviceGammaRamp(HDC deviceContext, LPVOID ramp)
{
    using RampReader = BOOL(WINAPI*)(HDC, LPVOID);
    HMODULE gdi = GetModuleHandleA("GDI32.DLL");
    FARPROC exported = gdi != nullptr ? GetProcAddress(gdi, "GetDeviceGammaRamp") : nullptr;
    auto found = reinterpret_cast<RampReader>(reinterpret_cast<void*>(exported));
    // A failed lookup is stored too, as a function that returns FALSE, so it is not repeated.
    gdiPlatform.getDeviceGammaRamp = found != nullptr ? found : noDeviceGammaRamp;
    return gdiPlatform.getDeviceGammaRamp(deviceContext, ramp);
}

BOOL WINAPI firstRestoreDC(HDC deviceContext, int saved)
{
    bindRestoreDC();
    return gdiPlatform.restoreDC(deviceContext, saved);
}

}  // namespace

void bindRestoreDC()
{
    // Only the initial pointer is replaced: a second call does nothing, and a function a test has
    // put here stays.
    if (gdiPlatform.restoreDC == firstRestoreDC) {
        using Restore = BOOL(WINAPI*)(HDC, int);
        HMODULE gdi = GetModuleHandleA("GDI32.DLL");
        FARPROC exported = gdi != nullptr ? GetProcAddress(gdi, "RestoreDC") : nullptr;
        // Every GDI32 has it; the import thunk is only what is left if not.
        gdiPlatform.restoreDC = exported != nullptr ? reinterpret_cast<Restore>(reinterpret_cast<void*>(exported))
                                                    : &RestoreDC;
    }
}

GdiPlatform gdiPlatform = {
    GetClientRect, GetDC,         ReleaseDC,
    CreateCompatibleDC, CreateDIBSection, SelectObject, DeleteObject, DeleteDC,
    BitBlt,       StretchBlt,     SetStretchBltMode, PatBlt,
    CreateHalftonePalette, SelectPalette, RealizePalette, GetDeviceCaps, GdiFlush,
    firstDeviceGammaRamp,
    SaveDC, firstRestoreDC, ExcludeClipRect,
    GetTickCount,
};
