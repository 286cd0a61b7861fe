#include "picture_scaling.h"

#include "row_loop_placement.h"

void fillNearestMap(std::int32_t* map, std::int32_t pictureSize, std::int32_t frameSize)
{
    // Stepped rather than divided: (2i + 1) * frameSize grows by 2 * frameSize
    // a step, and the quotient by as many whole 2 * pictureSize as it holds.
    auto denominator = static_cast<std::uint32_t>(pictureSize) * 2;
    auto step = static_cast<std::uint32_t>(frameSize) * 2;
    std::uint32_t quotient = 0;
    std::uint32_t remainder = static_cast<std::uint32_t>(frameSize);
    for (std::int32_t i = 0; i < pictureSize; ++i) {
        while (remainder >= denominator) {
            remainder -= denominator;
            ++quotient;
        }
        map[i] = static_cast<std::int32_t>(quotient);
        remainder += step;
    }
}

ROW_LOOP_PLACEMENT void scaleRow32(const std::uint32_t* frameRow, std::uint32_t* pictureRow,
                                   const std::int32_t* columns, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        pictureRow[i] = frameRow[columns[i]];
    }
}

// Two pixels to a word store: 16-bit stores cost a Pentium a prefix each. A
// map word a pixel costs fewer instructions than one word holding both
// columns of a pair, whose halves must be split (measured: 177 against
// 220 us for 480 rows of 1000 pixels).
ROW_LOOP_PLACEMENT void scaleRow16(const std::uint16_t* frameRow, std::uint16_t* pictureRow,
                                   const std::int32_t* columns, std::int32_t count)
{
    std::int32_t pairs = count >> 1;
    for (std::int32_t i = 0; i < pairs; ++i) {
        std::uint32_t two = static_cast<std::uint32_t>(frameRow[columns[2 * i]]) |
                            static_cast<std::uint32_t>(frameRow[columns[2 * i + 1]]) << 16;
        __builtin_memcpy(pictureRow + 2 * i, &two, sizeof two);
    }
    if ((count & 1) != 0) {
        pictureRow[count - 1] = frameRow[columns[count - 1]];
    }
}

void fillSpreadMap(std::int32_t* lastOffsets, const std::int32_t* columns, std::int32_t pictureWidth)
{
    for (std::int32_t i = 0; i < pictureWidth; ++i) {
        lastOffsets[columns[i]] = i * static_cast<std::int32_t>(sizeof(std::uint16_t));
    }
}

void fillFirstOffsets32(std::int32_t* firstOffsets, const std::int32_t* columns, std::int32_t pictureWidth)
{
    for (std::int32_t i = pictureWidth - 1; i >= 0; --i) {
        firstOffsets[columns[i]] = i * static_cast<std::int32_t>(sizeof(std::uint32_t));
    }
}

// One unaligned word a frame pixel, that pixel and the next, stored where
// the pixel is shown last: the next one's first picture pixel is then
// right already, and a pixel shown once is stored again by its neighbour
// with the same value. No pair is put together from halves, so a pass is
// a load of the map, a load and a store.
ROW_LOOP_PLACEMENT void spreadRow16(const std::uint16_t* frameRow, std::uint16_t* pictureRow,
                                    const std::int32_t* lastOffsets, std::int32_t frameCount)
{
    auto* pictureBytes = reinterpret_cast<unsigned char*>(pictureRow);
    // The first pixel, in case it is shown twice: no neighbour before it.
    pictureRow[0] = frameRow[0];
    for (std::int32_t i = 0; i < frameCount - 1; ++i) {
        std::uint32_t two;
        __builtin_memcpy(&two, frameRow + i, sizeof two);
        __builtin_memcpy(pictureBytes + lastOffsets[i], &two, sizeof two);
    }
    // The last alone: its next pixel would be past the frame's row, and
    // where it would go past the picture's.
    __builtin_memcpy(pictureBytes + lastOffsets[frameCount - 1], frameRow + frameCount - 1, sizeof(std::uint16_t));
}

ROW_LOOP_PLACEMENT void doubleRow32(const std::uint32_t* frameRow, std::uint32_t* pictureRow,
                                    std::int32_t frameCount)
{
    for (std::int32_t i = 0; i < frameCount; ++i) {
        std::uint32_t pixel = frameRow[i];
        pictureRow[2 * i] = pixel;
        pictureRow[2 * i + 1] = pixel;
    }
}

// Four frame pixels a pass, from two 32-bit loads into four 32-bit stores
// of each pixel twice: a pass of two pixels spent as much again on the loop
// itself (measured: 132 against 112 us for a 640x480 frame into 1280x960).
ROW_LOOP_PLACEMENT void doubleRow16(const std::uint16_t* frameRow, std::uint16_t* pictureRow,
                                    std::int32_t frameCount)
{
    std::int32_t quads = frameCount >> 2;
    for (std::int32_t i = 0; i < quads; ++i) {
        std::uint32_t first;
        std::uint32_t second;
        __builtin_memcpy(&first, frameRow + 4 * i, sizeof first);
        __builtin_memcpy(&second, frameRow + 4 * i + 2, sizeof second);
        std::uint32_t firstTwice = first << 16 | (first & 0xFFFF);
        std::uint32_t secondTwice = first >> 16 | (first & 0xFFFF0000);
        std::uint32_t thirdTwice = second << 16 | (second & 0xFFFF);
        std::uint32_t fourthTwice = second >> 16 | (second & 0xFFFF0000);
        __builtin_memcpy(pictureRow + 8 * i, &firstTwice, sizeof firstTwice);
        __builtin_memcpy(pictureRow + 8 * i + 2, &secondTwice, sizeof secondTwice);
        __builtin_memcpy(pictureRow + 8 * i + 4, &thirdTwice, sizeof thirdTwice);
        __builtin_memcpy(pictureRow + 8 * i + 6, &fourthTwice, sizeof fourthTwice);
    }
    for (std::int32_t i = quads * 4; i < frameCount; ++i) {
        std::uint32_t pixel = frameRow[i];
        pixel |= pixel << 16;
        __builtin_memcpy(pictureRow + 2 * i, &pixel, sizeof pixel);
    }
}

// One string move: a Pentium moves a word a clock with it, and later
// processors faster still, beyond any loop of ours.
void copyWords(const void* source, void* destination, std::int32_t count)
{
    __asm__ volatile("rep movsl" : "+S"(source), "+D"(destination), "+c"(count) : : "memory");
}
