#include "window_subclass.h"

#include <windows.h>

namespace {

bool chainsWindow = false;
HWND chainedWindow = nullptr;
LONG replacedProcedure = 0;

LRESULT CALLBACK standinWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(reinterpret_cast<WNDPROC>(replacedProcedure), window, message, wParam, lParam);
}

}  // namespace

void chainIntoWindowAtOpen(std::uint32_t window)
{
    HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    if (!chainsWindow || chainedWindow != nullptr || handle == nullptr || !IsWindow(handle)) {
        return;
    }
    replacedProcedure =
        SetWindowLongA(handle, GWL_WNDPROC, reinterpret_cast<LONG>(&standinWindowProcedure));
    chainedWindow = replacedProcedure != 0 ? handle : nullptr;
}

void unchainFromWindow()
{
    if (chainedWindow != nullptr && IsWindow(chainedWindow)) {
        SetWindowLongA(chainedWindow, GWL_WNDPROC, replacedProcedure);
    }
    chainedWindow = nullptr;
}

extern "C" void standinSetChainsWindow(int chains)
{
    chainsWindow = chains != 0;
}
