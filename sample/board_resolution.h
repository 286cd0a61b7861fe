// Which of the board's screen resolutions to open for a client area.
#pragma once

#include <cstdint>

struct BoardResolution {
    std::uint32_t code;  // the Glide 2.x resolution code passed to grSstWinOpen
    int width;
    int height;
};

// The resolution of exactly the client size if the board has one, otherwise
// the smallest (by pixel count) that holds the client area; false if none does.
bool chooseBoardResolution(int clientWidth, int clientHeight, BoardResolution& chosen);
