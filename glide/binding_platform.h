#pragma once
// The Windows calls the DLL entry point, the binding and the missing-entry
// warning make, held as plain function pointers so tests can script them.
// Only load time and the empty-slot path read this; the forwarding path
// never does.

#include <windows.h>

struct BindingPlatform {
    UINT(WINAPI* getWindowsDirectory)(LPSTR buffer, UINT size);
    UINT(WINAPI* getSystemDirectory)(LPSTR buffer, UINT size);
    HMODULE(WINAPI* loadLibrary)(LPCSTR path);
    // Maps a candidate without running its entry point, to look inside it first.
    HMODULE(WINAPI* loadLibraryEx)(LPCSTR path, HANDLE reserved, DWORD flags);
    HRSRC(WINAPI* findResource)(HMODULE module, LPCSTR name, LPCSTR type);
    FARPROC(WINAPI* getProcAddress)(HMODULE module, LPCSTR name);
    BOOL(WINAPI* freeLibrary)(HMODULE module);
    int(WINAPI* messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
    // Whether a candidate is there at all, asked without running it.
    DWORD(WINAPI* getFileAttributes)(LPCSTR path);
    DWORD(WINAPI* getLastError)();
    BOOL(WINAPI* disableThreadLibraryCalls)(HMODULE module);
};

// Bound to the real API at load; tests may replace the pointers.
extern BindingPlatform bindingPlatform;
