#pragma once
// The stand-in's picture of the board's own monitor: in full screen the
// board shows its front buffer there, as a Voodoo board drove its own screen.

#include <cstdint>

constexpr char kBoardOutputWindowTitle[] = "Glide board output (stand-in)";
constexpr char kBoardOutputWindowClass[] = "GlideStandinBoardOutput";

// Shows a width x height 5:6:5 frame, making the window on first use.
void showBoardFrame(const std::uint16_t* pixels, int width, int height);

// The board's output switched off: the window is hidden until the next frame shown.
void hideBoardOutput();

void destroyBoardOutput();
