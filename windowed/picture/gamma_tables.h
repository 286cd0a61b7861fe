#pragma once
// The board's gamma applied to 5:6:5 pixels by table lookup alone: per
// channel through its 33-entry table, interpolated as the video output
// does, composed so that one pixel costs two lookups.

#include <cstdint>

#include "gamma_curve.h"

constexpr int kRedGreenEntries = 2048;  // the pixel's top 11 bits
constexpr int kBlueEntries = 32;        // its low 5

struct GammaTables {
    std::uint32_t redGreen32[kRedGreenEntries];  // 0x00RRGG00
    std::uint32_t blue32[kBlueEntries];          // 0x000000BB
    // The nearest 5:6:5 red and green, and blue; words, so the conversion
    // needs no 16-bit operation, which costs a Pentium a prefix each.
    std::uint32_t redGreen565[kRedGreenEntries];
    std::uint32_t blue565[kBlueEntries];
};

enum Channel { kRed, kGreen, kBlue, kChannels };

// The output's level for an 8-bit input: linear between the neighbouring
// entries, as the chip interpolates.
std::uint32_t interpolatedLevel(const GammaCurve& curve, std::uint32_t input);

void buildGammaTables(const GammaCurve (&curves)[kChannels], GammaTables* tables);

// The raw frame as a board without a gamma table shows it: each channel
// widened to 8 bits by repeating its top bits. Made at the first call.
const GammaTables& replicationTables();

// One row of pixels, into 0x00RRGGBB.
void convertRowTo32(const std::uint16_t* source, std::uint32_t* destination, std::int32_t count,
                    const GammaTables& tables);
// One picture row of a scaled picture, pixel i from source column
// columns[i], converted as convertRowTo32 converts it.
void convertMappedRowTo32(const std::uint16_t* source, std::uint32_t* destination, const std::int32_t* columns,
                          std::int32_t count, const GammaTables& tables);
// One picture row of 2 * count pixels, each source pixel converted once and
// stored twice, side by side. The source starts on a 4-byte boundary.
void convertDoubledRowTo32(const std::uint16_t* source, std::uint32_t* destination, std::int32_t count,
                           const GammaTables& tables);
// One picture row of pictureCount pixels that spreads count source pixels
// (each shown once or twice, in order; see spreadsColumns), each converted
// once, through the byte offset in the row of each one's first picture
// pixel.
void convertSpreadRowTo32(const std::uint16_t* source, std::uint32_t* destination, const std::int32_t* firstOffsets,
                          std::int32_t count, std::int32_t pictureCount, const GammaTables& tables);
// One row of pixels, each into the nearest 5:6:5 of its board colour.
void convertRowTo565(const std::uint16_t* source, std::uint16_t* destination, std::int32_t count,
                     const GammaTables& tables);
// One row of raw pixels, as they are.
void copyRow565(const std::uint16_t* source, std::uint16_t* destination, std::int32_t count);
