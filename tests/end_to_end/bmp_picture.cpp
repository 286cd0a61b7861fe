/*
 * Reads a saved 24-bit BMP into a Picture and hands out single pixels of it. readBmp24 loads the
 * whole file into memory, checks the header fields and the length, and then copies the rows into
 * top-down red, green, blue order. pixelAt relies on that layout and checks no bounds, so its
 * caller keeps x and y inside the picture.
 */
#include "bmp_picture.h"

#include <cstddef>
#include <cstdio>

namespace {

std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        // Runs from the highest byte down, so the bytes 36 00 00 00 give 0x36, which is 54. The
        // caller makes sure the bytes exist.
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    }
    return value;
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    std::uint8_t block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
    }
    std::fclose(in);
    return true;
}

}  // namespace

Rgb8 pixelAt(const Picture& picture, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
    return Rgb8{picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

bool readBmp24(const std::string& path, Picture& picture, std::string& error) {
    std::vector<std::uint8_t> file;
    if (!readWholeFile(path, file)) {
        error = "cannot open " + path;
        return false;
    }
    // 54 bytes are the 14-byte file header and the 40-byte info header, so the fixed offsets read
    // below lie inside the file.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        error = path + " is not a BMP file";
        return false;
    }
    const std::uint32_t pixelOffset = littleEndian(file, 10, 4);
    const std::int32_t width = static_cast<std::int32_t>(littleEndian(file, 18, 4));
    const std::int32_t storedHeight = static_cast<std::int32_t>(littleEndian(file, 22, 4));
    if (littleEndian(file, 28, 2) != 24 || littleEndian(file, 30, 4) != 0) {
        error = path + " is not uncompressed 24-bit";
        return false;
    }
    const bool bottomUp = storedHeight > 0;
    const std::int32_t height = bottomUp ? storedHeight : -storedHeight;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        error = path + " has no sensible size";
        return false;
    }
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and 15 + 3 with the low
    // two bits cleared is 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
    if (pixelOffset < 54 || file.size() < pixelOffset + rowBytes * height) {
        error = path + " is shorter than its header says";
        return false;
    }
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    for (std::int32_t y = 0; y < height; ++y) {
        // In a bottom-up file of 480 rows, picture row 0 is stored row 479.
        const std::int32_t storedRow = bottomUp ? height - 1 - y : y;
        const std::uint8_t* row = file.data() + pixelOffset + rowBytes * storedRow;
        for (std::int32_t x = 0; x < width; ++x) {
            // Stored blue, green, red.
            std::uint8_t* out = &picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            out[0] = row[x * 3 + 2];
            out[1] = row[x * 3 + 1];
            out[2] = row[x * 3];
        }
    }
    return true;
}
