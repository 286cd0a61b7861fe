// Writes pictures as uncompressed 24-bit BMP files.
#pragma once

#include <cstdint>

// `pixels` holds `height` rows of blue, green, red bytes, top row first,
// each `rowBytes` apart.
bool writeBmp24(const char* path, int width, int height, const std::uint8_t* pixels, int rowBytes);
