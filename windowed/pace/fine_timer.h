#pragma once
// The 1 ms system timer a windowed session asks WINMM for, so that a
// Sleep ends within about a millisecond of its time instead of NT's default
// 15.6 ms tick. The DLL has no static import of WINMM and costs nothing at
// load. It asks the game's own WINMM when one is loaded (most games import
// it). Otherwise it loads the System directory's by its full path, so that
// no copy in the game's folder or the current directory is run; once per
// load of this DLL, kept until this DLL is unloaded, since each load and
// unload of WINMM is work at an open and, under Wine, leaves handles behind.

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
