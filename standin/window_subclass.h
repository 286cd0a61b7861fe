#pragma once
// A runtime that draws through OpenGL or Direct3D may chain a procedure of
// its own in front of the game's window at its open, and put back the one
// it replaced at its close. The stand-in does so when a test asks.

#include <cstdint>

void chainIntoWindowAtOpen(std::uint32_t window);
// At the close and at grGlideShutdown, and at a reset.
void unchainFromWindow();

extern "C" void standinSetChainsWindow(int chains);
