#pragma once
// The board's front buffer kept in step with the held frame, the steps the
// front-buffer calls, the swap and the paints share: the board is given the
// frame the window shows before the game locks or renders into its front
// buffer, and what the game puts there is taken back into the held frame.

#include <cstdint>

// Before the game locks the front buffer or renders into it: the board's
// front buffer is given the frame the window shows, once after each swap.
void giveBoardTheFrame();

// What the game drew into the board's front buffer over this area, or over
// the whole frame, is taken into the held frame, and shown where the window
// can show it.
void takeFrontBufferArea(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void takeWholeFrontBuffer();

// A swap has put the back buffer's frame into the picture: the board's front
// buffer no longer holds it.
void frontBufferAfterSwap();

// A paint shows the held frame and never calls the runtime (another thread
// of the game may be inside it, in a call that passes straight through):
// what the game rendered into the front buffer meanwhile is taken at its
// next front-buffer call or switch back; a swap shows a newer frame anyway.
void leaveFrontBufferRenderingToTheGame();
