#include "scaled_picture.h"

#include "bitmap_description.h"
#include "gamma_tables.h"
#include "gdi_platform.h"
#include "picture_scaling.h"

bool makeScaledPicture(ScaledPicture* picture, LONG width, LONG height, LONG frameWidth, LONG frameHeight,
                       WORD bitCount)
{
    *picture = ScaledPicture{};
    SurfaceBitmapInfo info;
    describeBitmap(&info, width, height, bitCount);
    picture->memoryDC = gdiPlatform.createCompatibleDC(nullptr);
    if (picture->memoryDC != nullptr) {
        picture->bitmap = gdiPlatform.createDIBSection(picture->memoryDC, reinterpret_cast<const BITMAPINFO*>(&info),
                                                       DIB_RGB_COLORS, &picture->bits, nullptr, 0);
    }
    if (picture->bitmap != nullptr) {
        picture->previousBitmap = gdiPlatform.selectObject(picture->memoryDC, picture->bitmap);
    }
    if (picture->previousBitmap != nullptr) {
        picture->map = static_cast<std::int32_t*>(
            HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(width + height + frameWidth) * sizeof(std::int32_t)));
    }
    if (picture->map == nullptr || picture->bits == nullptr) {
        releaseScaledPicture(picture);
        return false;
    }
    picture->width = width;
    picture->height = height;
    picture->bitCount = bitCount;
    picture->frameWidth = frameWidth;
    picture->doubledColumns = doublesColumns(width, frameWidth);
    picture->spreadColumns = bitCount == kFrameBits ? spreadsColumns(width, frameWidth)
                                                    : spreadsConvertedColumns(width, frameWidth);
    fillNearestMap(picture->map, width, frameWidth);
    fillNearestMap(picture->map + width, height, frameHeight);
    if (picture->spreadColumns && bitCount == kFrameBits) {
        fillSpreadMap(picture->map + width + height, picture->map, width);
    } else if (picture->spreadColumns) {
        fillFirstOffsets32(picture->map + width + height, picture->map, width);
    }
    return true;
}

void releaseScaledPicture(ScaledPicture* picture)
{
    // Order matters: GDI does not delete a bitmap that is still selected into a DC, so the
    // original goes back in first, then the bitmap and its DC are deleted. The null checks let
    // this run on a half-made picture.
    if (picture->previousBitmap != nullptr) {
        gdiPlatform.selectObject(picture->memoryDC, picture->previousBitmap);
    }
    if (picture->bitmap != nullptr) {
        gdiPlatform.deleteObject(picture->bitmap);
    }
    if (picture->memoryDC != nullptr) {
        gdiPlatform.deleteDC(picture->memoryDC);
    }
    if (picture->map != nullptr) {
        HeapFree(GetProcessHeap(), 0, picture->map);
    }
    *picture = ScaledPicture{};
}

namespace {

// Every picture row whose frame row is in [firstFrameRow, endFrameRow): a
// row that repeats the one above it is copied, any other made by makeRow
// from its frame row.
template <typename MakeRow>
void makePictureRows(const ScaledPicture& picture, std::int32_t firstFrameRow, std::int32_t endFrameRow,
                     MakeRow makeRow)
{
    const std::int32_t* rows = picture.map + picture.width;
    // Rows of 4 pixels' multiple: whole words at either bit count.
    std::int32_t rowBytes = bitmapRowPixels(picture.width) * picture.bitCount / 8;
    for (LONG y = 0; y < picture.height; ++y) {
        std::int32_t frameRow = rows[y];
        // The range is in frame rows, so a partial frame update redoes only the picture rows that
        // show it.
        if (frameRow < firstFrameRow || frameRow >= endFrameRow) {
            continue;
        }
        unsigned char* pictureRow = static_cast<unsigned char*>(picture.bits) + y * rowBytes;
        // The row above shares this frame row, so it was in range as well and has just been
        // redone; the copy cannot pick up old pixels. With 2 frame rows shown on 4, the map is 0,
        // 0, 1, 1: for the range [1, 2) row 2 is made and row 3 copied from it.
        if (y > 0 && rows[y - 1] == frameRow) {
            copyWords(pictureRow - rowBytes, pictureRow, rowBytes / 4);
        } else {
            makeRow(frameRow, pictureRow);
        }
    }
}

}  // namespace

void scalePictureRows(const ScaledPicture& picture, const void* framePicture, LONG frameRowPixels,
                      std::int32_t firstFrameRow, std::int32_t endFrameRow)
{
    const std::int32_t* columns = picture.map;
    std::int32_t frameWidth = picture.width / 2;
    if (picture.bitCount == kTruecolourBits) {
        const auto* frame = static_cast<const std::uint32_t*>(framePicture);
        makePictureRows(picture, firstFrameRow, endFrameRow, [&](std::int32_t frameRow, void* pictureRow) {
            const std::uint32_t* source = frame + frameRow * frameRowPixels;
            auto* destination = static_cast<std::uint32_t*>(pictureRow);
            if (picture.doubledColumns) {
                doubleRow32(source, destination, frameWidth);
            } else {  // spread or not, from the column map
                scaleRow32(source, destination, columns, picture.width);
            }
        });
    } else {
        const auto* frame = static_cast<const std::uint16_t*>(framePicture);
        const std::int32_t* lastOffsets = picture.map + picture.width + picture.height;
        makePictureRows(picture, firstFrameRow, endFrameRow, [&](std::int32_t frameRow, void* pictureRow) {
            const std::uint16_t* source = frame + frameRow * frameRowPixels;
            auto* destination = static_cast<std::uint16_t*>(pictureRow);
            if (picture.doubledColumns) {
                doubleRow16(source, destination, frameWidth);
            } else if (picture.spreadColumns) {
                spreadRow16(source, destination, lastOffsets, picture.frameWidth);
            } else {
                scaleRow16(source, destination, columns, picture.width);
            }
        });
    }
}

void convertScaledRows(const ScaledPicture& picture, const std::uint16_t* frame, LONG frameRowPixels,
                       std::int32_t firstFrameRow, std::int32_t endFrameRow, const GammaTables& tables)
{
    const std::int32_t* columns = picture.map;
    std::int32_t frameWidth = picture.width / 2;
    const std::int32_t* firstOffsets = picture.map + picture.width + picture.height;
    makePictureRows(picture, firstFrameRow, endFrameRow, [&](std::int32_t frameRow, void* pictureRow) {
        const std::uint16_t* source = frame + frameRow * frameRowPixels;
        auto* destination = static_cast<std::uint32_t*>(pictureRow);
        if (picture.doubledColumns) {
            convertDoubledRowTo32(source, destination, frameWidth, tables);
        } else if (picture.spreadColumns) {
            convertSpreadRowTo32(source, destination, firstOffsets, picture.frameWidth, picture.width, tables);
        } else {
            convertMappedRowTo32(source, destination, columns, picture.width, tables);
        }
    });
}
