#include "window_platform.h"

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
    windowPlatform.getDeviceGammaRamp = found != nullptr ? found : noDeviceGammaRamp;
    return windowPlatform.getDeviceGammaRamp(deviceContext, ramp);
}

}  // namespace

WindowPlatform windowPlatform = {
    IsWindow,     GetWindowRect,  GetClientRect, GetDC,         ReleaseDC,
    CreateCompatibleDC, CreateDIBSection, SelectObject, DeleteObject, DeleteDC,
    BitBlt,       StretchBlt,     SetStretchBltMode, PatBlt,
    CreateHalftonePalette, SelectPalette, RealizePalette, GetDeviceCaps, GdiFlush,
    firstDeviceGammaRamp,
};
