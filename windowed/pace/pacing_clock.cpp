/*
 * Binds the pacing's clock and module calls to Windows, in the struct's order.
 */
#include "pacing_clock.h"

PacingClock pacingClock = {QueryPerformanceFrequency, QueryPerformanceCounter, GetTickCount, Sleep,
                           GetModuleHandleA,          GetSystemDirectoryA,     LoadLibraryA, GetProcAddress,
                           FreeLibrary};
