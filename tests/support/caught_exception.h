#pragma once
// What a game does around its message dispatch to survive an exception a
// window procedure raised: a frame of the system's structured exception
// handling (registered at fs:0, as MSVC's __try does, which mingw lacks)
// that catches the exception once every frame above it has been unwound.

#include <windows.h>

// The code tests raise, and the only one caught: anything else (a fault)
// goes on to the next handler, so it is not hidden.
constexpr DWORD kGameExceptionCode = 0xE0474D45;

// Raises kGameExceptionCode.
void raiseGameException();

// Runs body(argument); true when kGameExceptionCode was raised inside it and
// caught here, after the unwind of every frame in between.
bool callCatchingGameException(void (*body)(void* argument), void* argument);
