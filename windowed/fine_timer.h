#pragma once
// The 1 ms system timer a windowed session asks WINMM for, so that a
// Sleep ends within about a millisecond of its time instead of NT's default
// 15.6 ms tick. WINMM is loaded only while the timer is held: the DLL has no
// static import of it and costs nothing at load.

// Asks for the 1 ms timer, first giving back one still held. True when it is
// now held; without WINMM, its timer functions, or when the request fails,
// nothing is held and nothing stays loaded.
bool takeFineTimer();

// Gives back the timer (timeEndPeriod, then WINMM is freed) if it is held.
void giveBackFineTimer();
