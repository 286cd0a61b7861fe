#pragma once
// The 1 ms system timer a windowed session asks WINMM for, so that a
// Sleep ends within about a millisecond of its time instead of NT's default
// 15.6 ms tick. The DLL has no static import of WINMM and costs nothing at
// load. It asks the game's own WINMM when one is loaded (most games import
// it). Otherwise it loads the System directory's by its full path, so that
// no copy in the game's folder or the current directory is run; once per
// load of this DLL, kept until this DLL is unloaded, since each load and
// unload of WINMM is work at an open and, under Wine, leaves handles behind.
// A pace without a performance counter also reads WINMM's clock from it.

#include <windows.h>

// Asks for the 1 ms timer, first giving back one still held. True when it is
// now held; without WINMM, its timer functions, or when the request fails,
// nothing is held.
bool takeFineTimer();

// Gives back the timer (timeEndPeriod) if it is held. WINMM stays loaded.
void giveBackFineTimer();

// At an unload by FreeLibrary: gives back the timer if it is held and frees
// the WINMM this DLL loaded itself. Never at process exit, where the system
// takes both back and WINMM's own detach may already have run.
void releaseFineTimer();

// WINMM's millisecond clock (timeGetTime), for a pace without a performance
// counter: 1 ms fine while the timer is held, where the tick count keeps to
// the system's default tick whatever period is held. It is read at every
// swap, so it comes from the System directory's copy, loaded once per load
// of this DLL and held until its unload, even beside the game's own copy,
// which the game may free at any time; the timer is then taken from that
// copy too. Null without that WINMM or the function.
using MillisecondClock = DWORD(WINAPI*)();
MillisecondClock winmmMillisecondClock();
