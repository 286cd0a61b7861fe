#pragma once
// The window calls of the windowed session: the window itself, its
// procedure and keeping this DLL loaded behind it. Held as plain function
// pointers so tests can count, order and script them; what is drawn into
// the window goes through the picture's gdiPlatform.

#include <windows.h>

struct WindowPlatform {
    BOOL(WINAPI* isWindow)(HWND window);
    BOOL(WINAPI* getWindowRect)(HWND window, LPRECT rectangle);

    // The window's procedure, chained in front of the game's.
    DWORD(WINAPI* getWindowThreadProcessId)(HWND window, LPDWORD process);
    DWORD(WINAPI* getCurrentThreadId)();
    BOOL(WINAPI* isWindowUnicode)(HWND window);
    LONG(WINAPI* getWindowLongA)(HWND window, int index);
    LONG(WINAPI* setWindowLongA)(HWND window, int index, LONG value);
    // USER32's own address once bound (bindProcedureCalls), as the W form's is.
    LRESULT(WINAPI* callWindowProcA)(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The forms for a Unicode window: NT only, so looked up at their first
    // use; each reports failure (0) where USER32 lacks them.
    LONG(WINAPI* getWindowLongW)(HWND window, int index);
    LONG(WINAPI* setWindowLongW)(HWND window, int index, LONG value);
    LRESULT(WINAPI* callWindowProcW)(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL(WINAPI* invalidateRect)(HWND window, const RECT* rectangle, BOOL erase);
    // Keeping this DLL loaded behind a chain that runs through ours: only
    // ever inside a Glide call of the game's, never inside a window message.
    DWORD(WINAPI* getModuleFileNameA)(HMODULE module, LPSTR path, DWORD size);
    HMODULE(WINAPI* loadLibraryA)(LPCSTR path);
    // Where the process's procedure page is found again by a later load
    // (process_page_registry.h).
    void*(WINAPI* recordedProcessPage)();
    void(WINAPI* recordProcessPage)(void* page);
    // The guard of the window's picture, which the window's thread and a
    // game's render thread may both reach.
    void(WINAPI* enterCriticalSection)(LPCRITICAL_SECTION section);
    void(WINAPI* leaveCriticalSection)(LPCRITICAL_SECTION section);
};

// Whether USER32 has the Unicode forms above; looks them up if not yet done.
bool wideWindowCallsPresent();
// Looks up both CallWindowProc forms if not yet done: code outside this
// image calls them, after an unload too, so they must be USER32's own
// addresses and not this image's import thunks.
void bindProcedureCalls();

// Bound to the real API at load; tests may replace the pointers.
extern WindowPlatform windowPlatform;
