/*
 * Builds a whole BMP file in memory, a 14-byte file header, a 40-byte information header and then
 * the pixel rows, and hands it to the disk in one write. Header fields go out byte by byte, lowest
 * first, so the result does not depend on the host's byte order.
 */
#include "bmp_file.h"

#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

void putLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

bool writeBmp24(const char* path, int width, int height, const std::uint8_t* pixels, int rowBytes) {
    if (width <= 0 || height <= 0 || pixels == nullptr) {
        return false;
    }
    // Rows are padded to whole 32-bit words and stored bottom row first.
    const std::uint32_t storedRowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t headerBytes = 14 + 40;
    const std::uint32_t imageBytes = storedRowBytes * static_cast<std::uint32_t>(height);

    std::vector<std::uint8_t> file;
    file.reserve(headerBytes + imageBytes);
    file.push_back('B');
    file.push_back('M');
    putLittleEndian(file, headerBytes + imageBytes, 4);
    putLittleEndian(file, 0, 4);
    putLittleEndian(file, headerBytes, 4);
    putLittleEndian(file, 40, 4);
    putLittleEndian(file, static_cast<std::uint32_t>(width), 4);
    // A positive height tells readers that the rows run bottom up, which the loop below must
    // match.
    putLittleEndian(file, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(file, 1, 2);   // planes
    putLittleEndian(file, 24, 2);  // bits per pixel
    putLittleEndian(file, 0, 4);   // uncompressed
    putLittleEndian(file, imageBytes, 4);
    putLittleEndian(file, 2835, 4);  // 72 dots per inch, as pixels per metre
    putLittleEndian(file, 2835, 4);
    putLittleEndian(file, 0, 4);
    putLittleEndian(file, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * rowBytes;
        // Only the pixels are copied, not the padding of the source row. A width of 5 gives 15
        // bytes, and one zero fills the stored row to 16.
        file.insert(file.end(), row, row + width * 3);
        file.insert(file.end(), storedRowBytes - static_cast<std::uint32_t>(width) * 3, 0);
    }

    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // The file is closed even after a short write, and the result of closing counts too, since
    // buffered bytes may fail to reach the disk only then.
    return std::fclose(out) == 0 && written;
}
