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
    gdiPlatform.getDeviceGammaRamp = found != nullptr ? found : noDeviceGammaRamp;
    return gdiPlatform.getDeviceGammaRamp(deviceContext, ramp);
}

}  // namespace

GdiPlatform gdiPlatform = {
    GetClientRect, GetDC,         ReleaseDC,
    CreateCompatibleDC, CreateDIBSection, SelectObject, DeleteObject, DeleteDC,
    BitBlt,       StretchBlt,     SetStretchBltMode, PatBlt,
    CreateHalftonePalette, SelectPalette, RealizePalette, GetDeviceCaps, GdiFlush,
    firstDeviceGammaRamp,
    SaveDC, RestoreDC, ExcludeClipRect,
};
