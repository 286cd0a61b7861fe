#include "gamma_tables.h"

#include "row_loop_placement.h"

namespace {

// 5 or 6 bits widened to 8 by repeating the top bits, as the runtime's
// table is indexed.
std::uint32_t widened5(std::uint32_t value)
{
    // The full range is reached: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
    return value << 3 | value >> 2;
}

std::uint32_t widened6(std::uint32_t value)
{
    return value << 2 | value >> 4;
}

std::uint32_t nearest(std::uint32_t level, std::uint32_t top)
{
    // Adding 127, just under half of 255, rounds to the nearest step. Level 132 with top 31 gives
    // (4092 + 127) / 255 = 16, so a replicated value returns to the 5 bits it came from.
    return (level * top + 127) / 255;
}

// Every entry, from the level a channel shows for each 8-bit input.
template <typename ChannelLevel>
void fillTables(GammaTables* tables, ChannelLevel level)
{
    for (std::uint32_t index = 0; index < kRedGreenEntries; ++index) {
        // The index is the pixel without its blue bits: red in the upper 5, green in the lower 6.
        std::uint32_t red = level(kRed, widened5(index >> 6));
        std::uint32_t green = level(kGreen, widened6(index & 0x3F));
        tables->redGreen32[index] = red << 16 | green << 8;
        tables->redGreen565[index] = nearest(red, 31) << 11 | nearest(green, 63) << 5;
    }
    for (std::uint32_t index = 0; index < kBlueEntries; ++index) {
        std::uint32_t blue = level(kBlue, widened5(index));
        tables->blue32[index] = blue;
        tables->blue565[index] = nearest(blue, 31);
    }
}

GammaTables replication;
bool replicationMade;

}  // namespace

std::uint32_t interpolatedLevel(const GammaCurve& curve, std::uint32_t input)
{
    std::uint32_t index = input >> 3;
    std::uint32_t weight = input & 7;
    // The weights sum to 8 and the 4 rounds to nearest. Input must not exceed 255: there index is
    // 31 and weight 7, so entry[32] is the last one read. With entries 248 and 255 the result is
    // (248 + 1785 + 4) >> 3 = 254.
    return (curve.entry[index] * (8 - weight) + curve.entry[index + 1] * weight + 4) >> 3;
}

void buildGammaTables(const GammaCurve (&curves)[kChannels], GammaTables* tables)
{
    fillTables(tables, [&curves](Channel channel, std::uint32_t input) {
        return interpolatedLevel(curves[channel], input);
    });
}

const GammaTables& replicationTables()
{
    if (!replicationMade) {
        fillTables(&replication, [](Channel, std::uint32_t input) { return input; });
        replicationMade = true;
    }
    return replication;
}

namespace {

std::uint32_t pixelTo32(std::uint32_t pixel, const GammaTables& tables)
{
    // The pixel must have nothing above bit 15, or the first index would run past the 2048
    // entries; callers mask or shift it first.
    return tables.redGreen32[pixel >> 5] | tables.blue32[pixel & 0x1F];
}

}  // namespace

// Both conversions take two pixels to a 32-bit load: 16-bit loads cost a
// Pentium a prefix each, and splitting a word is cheaper than zero-extending.
ROW_LOOP_PLACEMENT void convertRowTo32(const std::uint16_t* source, std::uint32_t* destination, std::int32_t count,
                    const GammaTables& tables)
{
    std::int32_t pairs = count >> 1;
    for (std::int32_t i = 0; i < pairs; ++i) {
        std::uint32_t two;
        __builtin_memcpy(&two, source + 2 * i, sizeof two);
        destination[2 * i] = pixelTo32(two & 0xFFFF, tables);
        destination[2 * i + 1] = pixelTo32(two >> 16, tables);
    }
    if ((count & 1) != 0) {
        destination[count - 1] = pixelTo32(source[count - 1], tables);
    }
}

ROW_LOOP_PLACEMENT void convertMappedRowTo32(const std::uint16_t* source, std::uint32_t* destination,
                                             const std::int32_t* columns, std::int32_t count,
                                             const GammaTables& tables)
{
    for (std::int32_t i = 0; i < count; ++i) {
        destination[i] = pixelTo32(source[columns[i]], tables);
    }
}

ROW_LOOP_PLACEMENT void convertDoubledRowTo32(const std::uint16_t* source, std::uint32_t* destination,
                                              std::int32_t count, const GammaTables& tables)
{
    std::int32_t pairs = count >> 1;
    for (std::int32_t i = 0; i < pairs; ++i) {
        std::uint32_t two;
        __builtin_memcpy(&two, source + 2 * i, sizeof two);
        std::uint32_t first = pixelTo32(two & 0xFFFF, tables);
        std::uint32_t second = pixelTo32(two >> 16, tables);
        destination[4 * i] = first;
        destination[4 * i + 1] = first;
        destination[4 * i + 2] = second;
        destination[4 * i + 3] = second;
    }
    if ((count & 1) != 0) {
        std::uint32_t last = pixelTo32(source[count - 1], tables);
        destination[2 * count - 2] = last;
        destination[2 * count - 1] = last;
    }
}

// Each source pixel converted once, stored at its first picture pixel and
// the one after: that is its second where it is shown twice, and else the
// next pixel's first, which the next pass stores again.
ROW_LOOP_PLACEMENT void convertSpreadRowTo32(const std::uint16_t* source, std::uint32_t* destination,
                                             const std::int32_t* firstOffsets, std::int32_t count,
                                             std::int32_t pictureCount, const GammaTables& tables)
{
    auto* destinationBytes = reinterpret_cast<unsigned char*>(destination);
    for (std::int32_t i = 0; i < count - 1; ++i) {
        std::uint32_t pixel = pixelTo32(source[i], tables);
        unsigned char* first = destinationBytes + firstOffsets[i];
        __builtin_memcpy(first, &pixel, sizeof pixel);
        __builtin_memcpy(first + sizeof pixel, &pixel, sizeof pixel);
    }
    // The last at its first picture pixel and at the row's last: the one
    // after its first may be past the row.
    std::uint32_t last = pixelTo32(source[count - 1], tables);
    __builtin_memcpy(destinationBytes + firstOffsets[count - 1], &last, sizeof last);
    destination[pictureCount - 1] = last;
}

ROW_LOOP_PLACEMENT void convertRowTo565(const std::uint16_t* source, std::uint16_t* destination, std::int32_t count,
                     const GammaTables& tables)
{
    std::int32_t pairs = count >> 1;
    for (std::int32_t i = 0; i < pairs; ++i) {
        std::uint32_t two;
        __builtin_memcpy(&two, source + 2 * i, sizeof two);
        std::uint32_t first = two & 0xFFFF;
        std::uint32_t second = two >> 16;
        two = (tables.redGreen565[first >> 5] | tables.blue565[first & 0x1F]) |
              (tables.redGreen565[second >> 5] | tables.blue565[second & 0x1F]) << 16;
        __builtin_memcpy(destination + 2 * i, &two, sizeof two);
    }
    if ((count & 1) != 0) {
        std::uint32_t last = source[count - 1];
        destination[count - 1] =
            static_cast<std::uint16_t>(tables.redGreen565[last >> 5] | tables.blue565[last & 0x1F]);
    }
}

// Two pixels to a word: the DLL's own memcpy goes byte by byte.
ROW_LOOP_PLACEMENT void copyRow565(const std::uint16_t* source, std::uint16_t* destination, std::int32_t count)
{
    std::int32_t pairs = count >> 1;
    for (std::int32_t i = 0; i < pairs; ++i) {
        std::uint32_t two;
        __builtin_memcpy(&two, source + 2 * i, sizeof two);
        __builtin_memcpy(destination + 2 * i, &two, sizeof two);
    }
    if ((count & 1) != 0) {
        destination[count - 1] = source[count - 1];
    }
}
