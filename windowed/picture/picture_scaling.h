#pragma once
// The frame's picture at another size, made by us rather than by GDI's
// stretch: each picture pixel is the frame pixel nearest its centre, so a
// whole-number scale shows every frame pixel as an exact block. Which frame
// column (or row) each picture column (or row) takes is worked out once for
// a picture size, never per frame.

#include <cstdint>

// The frame index of each of the picture's `pictureSize` indexes:
// floor((2i + 1) * frameSize / (2 * pictureSize)), by integers alone.
void fillNearestMap(std::int32_t* map, std::int32_t pictureSize, std::int32_t frameSize);

// Whether a picture of this width takes each frame column exactly twice,
// side by side, which the doubling rows do without any map.
constexpr bool doublesColumns(std::int32_t pictureWidth, std::int32_t frameWidth)
{
    return pictureWidth == 2 * frameWidth;
}

// Whether a picture of this width shows each frame column once or twice,
// side by side in the frame's order, which the spreading row does from a
// map of where each frame column is shown last. Twice throughout is the
// doubling rows' case.
constexpr bool spreadsColumns(std::int32_t pictureWidth, std::int32_t frameWidth)
{
    return frameWidth <= pictureWidth && pictureWidth < 2 * frameWidth;
}

// Whether a 32-bit picture converted from the raw frame is spread too: a
// frame pixel converted once is stored twice, which pays only where most
// frame pixels are shown twice (measured on a 24-bit desktop: 12 % off a
// swap into 1000x750 of a 640x480 frame, 1 % more into 800x600).
constexpr bool spreadsConvertedColumns(std::int32_t pictureWidth, std::int32_t frameWidth)
{
    return spreadsColumns(pictureWidth, frameWidth) && 2 * pictureWidth >= 3 * frameWidth;
}

// From a picture row's column map (fillNearestMap) of a picture that
// spreads the frame's columns: the byte offset in a 16-bit picture row of
// each frame column's last picture pixel.
void fillSpreadMap(std::int32_t* lastOffsets, const std::int32_t* columns, std::int32_t pictureWidth);
// The same for a 32-bit picture row converted from the raw frame: the byte
// offset of each frame column's first picture pixel.
void fillFirstOffsets32(std::int32_t* firstOffsets, const std::int32_t* columns, std::int32_t pictureWidth);

// One picture row from one frame row, through the column map.
void scaleRow32(const std::uint32_t* frameRow, std::uint32_t* pictureRow, const std::int32_t* columns,
                std::int32_t count);
void scaleRow16(const std::uint16_t* frameRow, std::uint16_t* pictureRow, const std::int32_t* columns,
                std::int32_t count);
// One picture row of 2 * frameCount pixels, each frame pixel twice. The
// frame row starts on a 4-byte boundary, as bitmap rows do.
void doubleRow32(const std::uint32_t* frameRow, std::uint32_t* pictureRow, std::int32_t frameCount);
void doubleRow16(const std::uint16_t* frameRow, std::uint16_t* pictureRow, std::int32_t frameCount);

// One 16-bit picture row of a picture that spreads the frame's columns,
// through the map of their last picture pixels: frameCount pixels from
// the frame row, whose every pixel but the last is read with its
// neighbour.
void spreadRow16(const std::uint16_t* frameRow, std::uint16_t* pictureRow, const std::int32_t* lastOffsets,
                 std::int32_t frameCount);

// A picture row that repeats the one before it, a word at a time.
void copyWords(const void* source, void* destination, std::int32_t count);
