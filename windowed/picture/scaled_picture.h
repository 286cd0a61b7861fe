#pragma once
// The frame's picture at the size it is shown in a client of another size:
// a bitmap of the picture's size in a memory DC of its own, made from the
// frame-sized picture through the column and row maps, so that showing it
// is a 1:1 blit. Made when the picture's size changes; a repaint at the
// same size only blits it again.

#include <windows.h>

#include <cstdint>

#include "gamma_tables.h"

struct ScaledPicture {
    HDC memoryDC;
    HBITMAP bitmap;
    HGDIOBJ previousBitmap;
    void* bits;
    LONG width;
    LONG height;
    WORD bitCount;
    LONG frameWidth;
    // Heap: the frame column of each picture column, then the frame row of
    // each row, then (when spreadColumns) the byte offset in a picture row
    // of each frame column's last pixel (16-bit) or first (32-bit).
    std::int32_t* map;
    // Twice the frame's width: each frame column doubled, no column map read.
    bool doubledColumns;
    // At least as wide as the frame and less than twice (at 32 bits at least
    // one and a half times): each frame column shown once or twice, 16-bit
    // rows spread from the frame's rows and 32-bit rows converted once a
    // frame pixel from the raw frame's.
    bool spreadColumns;
};

// A picture of this size and bit count for a frame of that size: false, and
// nothing held, when the bitmap, its DC or the map cannot be made.
bool makeScaledPicture(ScaledPicture* picture, LONG width, LONG height, LONG frameWidth, LONG frameHeight,
                       WORD bitCount);
// Gives back whatever is held; nothing is held afterwards.
void releaseScaledPicture(ScaledPicture* picture);
// The picture rows whose frame row is in [firstFrameRow, endFrameRow), from
// the frame-sized picture of the same bit count (bitmap rows of
// frameRowPixels). A row that repeats the one above it is copied.
void scalePictureRows(const ScaledPicture& picture, const void* framePicture, LONG frameRowPixels,
                      std::int32_t firstFrameRow, std::int32_t endFrameRow);
// The same rows of a 32-bit picture straight from the raw 5:6:5 frame
// (rows of frameRowPixels), each pixel converted through the tables as the
// frame-sized conversion would: only the rows the picture shows are
// converted, and those only once.
void convertScaledRows(const ScaledPicture& picture, const std::uint16_t* frame, LONG frameRowPixels,
                       std::int32_t firstFrameRow, std::int32_t endFrameRow, const GammaTables& tables);
