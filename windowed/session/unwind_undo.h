#pragma once
// Our own code may run inside a window message whose game handler raises an
// exception that the game catches further down its stack (a palette message
// sent on this thread by RealizePalette). Nothing of ours catches it; what
// must not be left behind is undone as the system unwinds the stack past us.

// Runs body(argument) inside a frame of the system's structured exception
// handling whose handler calls undo(argument) when an exception unwinds it,
// and lets the exception go on in every case. Plain 386 code.
extern "C" void callUndoingOnUnwind(void (*body)(void* argument), void (*undo)(void* argument), void* argument);
