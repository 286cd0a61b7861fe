/*
 * Fills the clock table by position with Windows timing and library-loading functions.
 */
#include "pacing_clock.h"

PacingClock pacingClock = {QueryPerformanceFrequency, QueryPerformanceCounter, GetTickCount, Sleep,
                           LoadLibraryA, GetProcAddress, FreeLibrary};
