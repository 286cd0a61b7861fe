#pragma once
// Our glide2x.dll loaded as an application loads it, from beside the
// executable, with the stand-in runtime behind it: the build copies the
// stand-in into runtime\ beside the executable (beside it directly it would
// shadow ours), and this puts it in the Windows directory for our DLL to find.

#include <windows.h>

#include <string>

// Empty on success, else what failed; `ours` is set whenever our DLL loaded,
// so the caller frees it with unloadOursWithStandin either way.
std::string loadOursWithStandin(HMODULE* ours, HMODULE* standin);

// Frees our DLL (and with it the stand-in) and takes the stand-in away again.
void unloadOursWithStandin(HMODULE ours);
