// Pictures the sample saves: uncompressed 24-bit BMP files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb8 {
    int r;
    int g;
    int b;
};

struct Picture {
    int width;
    int height;
    std::vector<std::uint8_t> rgb;  // top row first, three bytes a pixel
};

Rgb8 pixelAt(const Picture& picture, int x, int y);

// False with the reason for anything but an uncompressed 24-bit BMP of the
// size its header gives (bottom-up or top-down rows).
bool readBmp24(const std::string& path, Picture& picture, std::string& error);
