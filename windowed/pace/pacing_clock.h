#pragma once
// The timer calls the windowed frame pacing waits with, and the module
// calls that reach WINMM's timer resolution, held as plain function pointers
// so tests can run the pacing on a clock of their own.

#include <windows.h>

struct PacingClock {
    BOOL(WINAPI* queryPerformanceFrequency)(LARGE_INTEGER* frequency);
    BOOL(WINAPI* queryPerformanceCounter)(LARGE_INTEGER* counter);
    DWORD(WINAPI* getTickCount)();
    void(WINAPI* sleep)(DWORD milliseconds);
    HMODULE(WINAPI* getModuleHandle)(LPCSTR name);
    UINT(WINAPI* getSystemDirectory)(LPSTR buffer, UINT size);
    HMODULE(WINAPI* loadLibrary)(LPCSTR path);
    FARPROC(WINAPI* getProcAddress)(HMODULE module, LPCSTR name);
    BOOL(WINAPI* freeLibrary)(HMODULE module);
};

// Bound to the real API at load; tests may replace the pointers.
extern PacingClock pacingClock;
