#include "window_platform.h"

#include "process_page_registry.h"

namespace {

LONG WINAPI noWindowLong(HWND, int)
{
    return 0;
}

LONG WINAPI noSetWindowLong(HWND, int, LONG)
{
    return 0;
}

LRESULT WINAPI noCallWindowProc(WNDPROC, HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

template <typename Call>
Call userCall(HMODULE user, const char* name, Call missing)
{
    FARPROC exported = user != nullptr ? GetProcAddress(user, name) : nullptr;
    return exported != nullptr ? reinterpret_cast<Call>(reinterpret_cast<void*>(exported)) : missing;
}

// The three are taken together or not at all: a procedure set with one form
// must be read and called with the same.
void bindWideWindowCalls()
{
    HMODULE user = GetModuleHandleA("USER32.DLL");
    auto getLong = userCall(user, "GetWindowLongW", noWindowLong);
    auto setLong = userCall(user, "SetWindowLongW", noSetWindowLong);
    auto callProc = userCall(user, "CallWindowProcW", noCallWindowProc);
    if (getLong == noWindowLong || setLong == noSetWindowLong || callProc == noCallWindowProc) {
        getLong = noWindowLong;
        setLong = noSetWindowLong;
        callProc = noCallWindowProc;
    }
    windowPlatform.getWindowLongW = getLong;
    windowPlatform.setWindowLongW = setLong;
    windowPlatform.callWindowProcW = callProc;
}

LONG WINAPI firstGetWindowLongW(HWND window, int index)
{
    bindWideWindowCalls();
    return windowPlatform.getWindowLongW(window, index);
}

LONG WINAPI firstSetWindowLongW(HWND window, int index, LONG value)
{
    bindWideWindowCalls();
    return windowPlatform.setWindowLongW(window, index, value);
}

LRESULT WINAPI firstCallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bindProcedureCalls();
    return windowPlatform.callWindowProcA(procedure, window, message, wParam, lParam);
}

LRESULT WINAPI firstCallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bindWideWindowCalls();
    return windowPlatform.callWindowProcW(procedure, window, message, wParam, lParam);
}

}  // namespace

bool wideWindowCallsPresent()
{
    if (windowPlatform.getWindowLongW == firstGetWindowLongW) {
        bindWideWindowCalls();
    }
    return windowPlatform.getWindowLongW != noWindowLong;
}

void bindProcedureCalls()
{
    if (windowPlatform.callWindowProcA == firstCallWindowProcA) {
        // Every USER32 has it; the import thunk is only what is left if not.
        windowPlatform.callWindowProcA =
            userCall(GetModuleHandleA("USER32.DLL"), "CallWindowProcA", &CallWindowProcA);
    }
    wideWindowCallsPresent();
}

WindowPlatform windowPlatform = {
    IsWindow,     GetWindowRect,
    GetWindowThreadProcessId, GetCurrentThreadId, IsWindowUnicode,
    GetWindowLongA, SetWindowLongA, firstCallWindowProcA,
    firstGetWindowLongW, firstSetWindowLongW, firstCallWindowProcW,
    InvalidateRect,
    GetModuleFileNameA, LoadLibraryA,
    recordedProcessPage, recordProcessPage,
    EnterCriticalSection, LeaveCriticalSection,
};
