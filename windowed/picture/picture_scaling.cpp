#include "picture_scaling.h"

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

void scaleRow32(const std::uint32_t* frameRow, std::uint32_t* pictureRow, const std::int32_t* columns,
                std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        pictureRow[i] = frameRow[columns[i]];
    }
}

// Two pixels to a word store: 16-bit stores cost a Pentium a prefix each.
void scaleRow16(const std::uint16_t* frameRow, std::uint16_t* pictureRow, const std::int32_t* columns,
                std::int32_t count)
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

// One string move: a Pentium moves a word a clock with it, and later
// processors faster still, beyond any loop of ours.
void copyWords(const void* source, void* destination, std::int32_t count)
{
    __asm__ volatile("rep movsl" : "+S"(source), "+D"(destination), "+c"(count) : : "memory");
}
