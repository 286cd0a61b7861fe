#include "picture_scaling.h"

#include "row_loop_placement.h"

namespace {

// floor((2i + 1) * frameSize / (2 * pictureSize)) for i = 0, 1, 2...,
// stepped rather than divided: (2i + 1) * frameSize grows by 2 * frameSize
// a step, and the quotient by as many whole 2 * pictureSize as it holds.
struct NearestSteps {
    std::uint32_t denominator;
    std::uint32_t step;
    std::uint32_t quotient;
    std::uint32_t remainder;
};

NearestSteps firstNearest(std::int32_t pictureSize, std::int32_t frameSize)
{
    return NearestSteps{static_cast<std::uint32_t>(pictureSize) * 2, static_cast<std::uint32_t>(frameSize) * 2, 0,
                        static_cast<std::uint32_t>(frameSize)};
}

std::uint32_t nextNearest(NearestSteps* steps)
{
    while (steps->remainder >= steps->denominator) {
        steps->remainder -= steps->denominator;
        ++steps->quotient;
    }
    steps->remainder += steps->step;
    return steps->quotient;
}

}  // namespace

void fillNearestMap(std::int32_t* map, std::int32_t pictureSize, std::int32_t frameSize)
{
    NearestSteps steps = firstNearest(pictureSize, frameSize);
    for (std::int32_t i = 0; i < pictureSize; ++i) {
        map[i] = static_cast<std::int32_t>(nextNearest(&steps));
    }
}

void fillColumnPairs(std::uint32_t* pairs, std::int32_t pictureWidth, std::int32_t frameWidth)
{
    NearestSteps steps = firstNearest(pictureWidth, frameWidth);
    for (std::int32_t i = 0; i < pictureWidth / 2; ++i) {
        std::uint32_t low = nextNearest(&steps);
        pairs[i] = low | nextNearest(&steps) << 16;
    }
    if ((pictureWidth & 1) != 0) {
        std::uint32_t last = nextNearest(&steps);
        pairs[pictureWidth / 2] = last | last << 16;
    }
}

ROW_LOOP_PLACEMENT void scaleRow32(const std::uint32_t* frameRow, std::uint32_t* pictureRow,
                                   const std::uint32_t* pairs, std::int32_t count)
{
    std::int32_t words = count >> 1;
    for (std::int32_t i = 0; i < words; ++i) {
        std::uint32_t pair = pairs[i];
        pictureRow[2 * i] = frameRow[pair & 0xFFFF];
        pictureRow[2 * i + 1] = frameRow[pair >> 16];
    }
    if ((count & 1) != 0) {
        pictureRow[count - 1] = frameRow[pairs[words] & 0xFFFF];
    }
}

// Two pixels to a word store: 16-bit stores cost a Pentium a prefix each.
ROW_LOOP_PLACEMENT void scaleRow16(const std::uint16_t* frameRow, std::uint16_t* pictureRow,
                                   const std::uint32_t* pairs, std::int32_t count)
{
    std::int32_t words = count >> 1;
    for (std::int32_t i = 0; i < words; ++i) {
        std::uint32_t pair = pairs[i];
        std::uint32_t two = static_cast<std::uint32_t>(frameRow[pair & 0xFFFF]) |
                            static_cast<std::uint32_t>(frameRow[pair >> 16]) << 16;
        __builtin_memcpy(pictureRow + 2 * i, &two, sizeof two);
    }
    if ((count & 1) != 0) {
        pictureRow[count - 1] = frameRow[pairs[words] & 0xFFFF];
    }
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

// One 32-bit load of two frame pixels, two 32-bit stores of each twice.
ROW_LOOP_PLACEMENT void doubleRow16(const std::uint16_t* frameRow, std::uint16_t* pictureRow,
                                    std::int32_t frameCount)
{
    std::int32_t words = frameCount >> 1;
    for (std::int32_t i = 0; i < words; ++i) {
        std::uint32_t two;
        __builtin_memcpy(&two, frameRow + 2 * i, sizeof two);
        std::uint32_t first = two & 0xFFFF;
        std::uint32_t second = two >> 16;
        std::uint32_t firstTwice = first | first << 16;
        std::uint32_t secondTwice = second | second << 16;
        __builtin_memcpy(pictureRow + 4 * i, &firstTwice, sizeof firstTwice);
        __builtin_memcpy(pictureRow + 4 * i + 2, &secondTwice, sizeof secondTwice);
    }
    if ((frameCount & 1) != 0) {
        std::uint32_t last = frameRow[frameCount - 1];
        last |= last << 16;
        __builtin_memcpy(pictureRow + 2 * frameCount - 2, &last, sizeof last);
    }
}

// One string move: a Pentium moves a word a clock with it, and later
// processors faster still, beyond any loop of ours.
void copyWords(const void* source, void* destination, std::int32_t count)
{
    __asm__ volatile("rep movsl" : "+S"(source), "+D"(destination), "+c"(count) : : "memory");
}
