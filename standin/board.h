#pragma once
// The stand-in's board: the screen it opens, its front and back buffers, and
// the answers of the entries that do something.

#include <cstdint>

// Behaviour of one call; the result is what the entry returns unless a test
// scripted another.
std::uint32_t boardAnswer(int index, const std::uint32_t* words);

void resetBoard();

// At an unload: a runtime gives its memory back even when the game never
// closed the screen.
void releaseBoardMemory();

// Screen size for a Glide 2.x resolution code; false for an unknown code.
bool resolutionSize(std::uint32_t resolution, int* width, int* height);
