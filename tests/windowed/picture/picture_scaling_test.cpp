#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "bitmap_description.h"
#include "gamma_tables.h"
#include "picture_scaling.h"
#include "scaled_picture.h"
#include "windowed_fixture.h"

namespace {

TEST(NearestMap, EachPictureIndexTakesTheFrameIndexNearestItsCentre)
{
    struct Case {
        std::int32_t picture;
        std::int32_t frame;
    };
    const Case cases[] = {{1280, 640}, {1440, 640}, {1000, 640}, {750, 480}, {320, 640}, {480, 640},
                          {1627, 320}, {63, 200},   {1, 640},    {640, 1},   {4096, 2048}, {2047, 2048}};
    for (const Case& sample : cases) {
        SCOPED_TRACE(testing::Message() << sample.frame << " into " << sample.picture);
        std::vector<std::int32_t> map(sample.picture);
        fillNearestMap(map.data(), sample.picture, sample.frame);
        for (std::int32_t i = 0; i < sample.picture; ++i) {
            // The centre of picture pixel i lies at (i + 1/2) x frame / picture; doubling both
            // sides keeps this in integers, and the division rounds down. For 8 into 4, index 1
            // gives 3 x 8 / 8 = 3.
            std::int64_t expected = (2LL * i + 1) * sample.frame / (2LL * sample.picture);
            ASSERT_EQ(map[i], expected) << "index " << i;
        }
    }
    // Twice the size: every frame index twice, exactly.
    std::vector<std::int32_t> doubled(8);
    fillNearestMap(doubled.data(), 8, 4);
    EXPECT_EQ(doubled, (std::vector<std::int32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
    // Half: every other, the nearer of each pair's centres.
    std::vector<std::int32_t> halved(4);
    fillNearestMap(halved.data(), 4, 8);
    EXPECT_EQ(halved, (std::vector<std::int32_t>{1, 3, 5, 7}));
}

TEST(ScaledRows, TakeThePixelsTheMapNamesAtBothBitCounts)
{
    const std::int32_t columns[] = {4, 0, 0, 3, 2};  // an odd count: a last pixel without a pair
    const std::uint16_t frame16[] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555};
    // The sixth element is a guard: a scaler that writes pixels in pairs past the odd count of
    // five would overwrite 0xBEEF.
    std::uint16_t picture16[6] = {0, 0, 0, 0, 0, 0xBEEF};
    scaleRow16(frame16, picture16, columns, 5);
    EXPECT_EQ(std::vector<std::uint16_t>(picture16, picture16 + 6),
              (std::vector<std::uint16_t>{0x5555, 0x1111, 0x1111, 0x4444, 0x3333, 0xBEEF}));
    const std::uint32_t frame32[] = {0x111111, 0x222222, 0x333333, 0x444444, 0x555555};
    std::uint32_t picture32[6] = {0, 0, 0, 0, 0, 0xBEEF};
    scaleRow32(frame32, picture32, columns, 5);
    EXPECT_EQ(std::vector<std::uint32_t>(picture32, picture32 + 6),
              (std::vector<std::uint32_t>{0x555555, 0x111111, 0x111111, 0x444444, 0x333333, 0xBEEF}));
}

TEST(DoubledRows, TakeEachFramePixelTwiceAtBothBitCounts)
{
    // Frames of every width up to past two passes of four pixels, odd and even.
    for (std::int32_t width = 1; width <= 9; ++width) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        alignas(4) std::uint16_t frame16[9] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555,
                                               0x6666, 0x7777, 0x8888, 0x9999};
        std::vector<std::uint16_t> picture16(2 * width + 1, 0xBEEF);
        doubleRow16(frame16, picture16.data(), width);
        const std::uint32_t frame32[] = {0x111111, 0x222222, 0x333333, 0x444444, 0x555555,
                                         0x666666, 0x777777, 0x888888, 0x999999};
        std::vector<std::uint32_t> picture32(2 * width + 1, 0xBEEF);
        doubleRow32(frame32, picture32.data(), width);
        for (std::int32_t i = 0; i < 2 * width; ++i) {
            EXPECT_EQ(picture16[i], frame16[i / 2]) << "pixel " << i;
            EXPECT_EQ(picture32[i], frame32[i / 2]) << "pixel " << i;
        }
        EXPECT_EQ(picture16.back(), 0xBEEF);
        EXPECT_EQ(picture32.back(), 0xBEEFu);
    }
}

// Memory of `bytes` that ends where a page no access is allowed to begins:
// a row placed at its end faults on any read or write past it.
class GuardedBytes {
public:
    explicit GuardedBytes(std::size_t bytes)
        : pages_((bytes + kPage - 1) / kPage * kPage),
          base_(static_cast<unsigned char*>(VirtualAlloc(nullptr, pages_ + kPage, MEM_COMMIT, PAGE_READWRITE)))
    {
        DWORD old = 0;
        VirtualProtect(base_ + pages_, kPage, PAGE_NOACCESS, &old);
    }
    ~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    template <typename Pixel>
    Pixel* lastPixels(std::size_t count)
    {
        return reinterpret_cast<Pixel*>(base_ + pages_) - count;
    }

private:
    static constexpr std::size_t kPage = 4096;
    std::size_t pages_;
    unsigned char* base_;
};

// Every frame width to past a few passes, into every picture width that
// spreads it (a little over the frame's to one short of twice), raw at 16
// bits and converted at 32, the frame row and each picture row ending
// where memory does.
TEST(SpreadRows, ShowEachPictureColumnsNearestFramePixelAndTouchNothingPastEitherRow)
{
    GuardedBytes frameMemory(64);
    GuardedBytes pictureMemory(64);
    GuardedBytes convertedMemory(128);
    const GammaTables& tables = replicationTables();
    for (std::int32_t frameWidth = 1; frameWidth <= 9; ++frameWidth) {
        for (std::int32_t width = frameWidth; width < 2 * frameWidth; ++width) {
            SCOPED_TRACE(testing::Message() << frameWidth << " into " << width);
            ASSERT_TRUE(spreadsColumns(width, frameWidth));
            std::uint16_t* frame = frameMemory.lastPixels<std::uint16_t>(frameWidth);
            for (std::int32_t i = 0; i < frameWidth; ++i) {
                frame[i] = static_cast<std::uint16_t>(0x1111 * (i + 1));
            }
            std::uint16_t* picture = pictureMemory.lastPixels<std::uint16_t>(width + 1);
            for (std::int32_t i = 0; i <= width; ++i) {
                picture[i] = 0xBEEF;
            }
            std::vector<std::int32_t> columns(width);
            fillNearestMap(columns.data(), width, frameWidth);
            std::vector<std::int32_t> lastOffsets(frameWidth);
            fillSpreadMap(lastOffsets.data(), columns.data(), width);
            // One pixel held before each row: nothing may be written there either.
            spreadRow16(frame, picture + 1, lastOffsets.data(), frameWidth);
            EXPECT_EQ(picture[0], 0xBEEF);
            std::uint32_t* converted = convertedMemory.lastPixels<std::uint32_t>(width + 1);
            for (std::int32_t i = 0; i <= width; ++i) {
                converted[i] = 0xBEEF;
            }
            std::vector<std::int32_t> firstOffsets(frameWidth);
            fillFirstOffsets32(firstOffsets.data(), columns.data(), width);
            convertSpreadRowTo32(frame, converted + 1, firstOffsets.data(), frameWidth, width, tables);
            EXPECT_EQ(converted[0], 0xBEEFu);
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint16_t nearest = frame[(2 * x + 1) * frameWidth / (2 * width)];
                EXPECT_EQ(picture[1 + x], nearest) << "pixel " << x;
                std::uint32_t expected = 0;
                convertRowTo32(&nearest, &expected, 1, tables);
                EXPECT_EQ(converted[1 + x], expected) << "converted pixel " << x;
            }
        }
    }
    // Outside the spreading rows' range: twice and more, and smaller.
    EXPECT_FALSE(spreadsColumns(1280, 640));
    EXPECT_FALSE(spreadsColumns(639, 640));
    EXPECT_TRUE(spreadsColumns(1279, 640));
    // Converted at 32 bits, only from one and a half times the frame's width.
    EXPECT_TRUE(spreadsConvertedColumns(1000, 640));
    EXPECT_TRUE(spreadsConvertedColumns(960, 640));
    EXPECT_FALSE(spreadsConvertedColumns(959, 640));
    EXPECT_FALSE(spreadsConvertedColumns(1280, 640));
}

using ScaledPictureTest = WindowedTest;

// Every pixel of a scaled picture is the frame pixel nearest its centre,
// whichever way its rows are made: twice the width (no map), at 16 bits
// once or twice each (spread), at any other ratio (the column map), an odd
// width either side, rows repeated or not.
TEST_F(ScaledPictureTest, EveryPixelIsTheFramePixelNearestItsCentreAtEveryRatioAndBitCount)
{
    struct Case {
        LONG frameWidth;
        LONG frameHeight;
        LONG width;
        LONG height;
    };
    const Case cases[] = {
        {640, 480, 1280, 960},  // exactly twice
        {640, 480, 1000, 750},  // 1.5625
        {7, 5, 14, 10},         // twice an odd width
        {7, 5, 15, 11},         // just over twice, odd
        {6, 4, 13, 9},          // an odd picture of an even frame
        {640, 480, 1280, 480},  // twice the width alone
        {320, 200, 960, 600},   // three times
        {8, 6, 5, 3},           // smaller
        {640, 480, 641, 481},   // just over the frame's size
        {640, 480, 1279, 959},  // just under twice
        {7, 5, 13, 9},          // an odd picture just under twice an odd frame
        {7, 5, 8, 6},           // an even picture just over an odd frame
        {5, 3, 5, 7},           // the frame's width, taller
        {1, 1, 1, 3},           // one column
        {640, 480, 960, 720},   // one and a half times
        {7, 5, 11, 8},          // just over one and a half times an odd frame
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(testing::Message() << sample.frameWidth << "x" << sample.frameHeight << " into " << sample.width
                                        << "x" << sample.height);
        LONG frameRowPixels = bitmapRowPixels(sample.frameWidth);
        std::vector<std::uint16_t> frame16(frameRowPixels * sample.frameHeight);
        std::vector<std::uint32_t> frame32(frame16.size());
        for (std::size_t i = 0; i < frame16.size(); ++i) {
            frame16[i] = static_cast<std::uint16_t>(i * 40503u + 17);
            frame32[i] = static_cast<std::uint32_t>(i * 2654435761u);
        }
        const GammaTables& tables = replicationTables();
        std::vector<std::uint32_t> converted(frame16.size());
        for (LONG row = 0; row < sample.frameHeight; ++row) {
            convertRowTo32(frame16.data() + row * frameRowPixels, converted.data() + row * frameRowPixels,
                           sample.frameWidth, tables);
        }
        auto nearest = [&](LONG x, LONG y) {
            LONG column = static_cast<LONG>((2LL * x + 1) * sample.frameWidth / (2LL * sample.width));
            LONG row = static_cast<LONG>((2LL * y + 1) * sample.frameHeight / (2LL * sample.height));
            return row * frameRowPixels + column;
        };
        LONG rowPixels = bitmapRowPixels(sample.width);
        const struct {
            const char* what;
            WORD bits;
            void (*make)(const ScaledPicture&, const std::vector<std::uint16_t>&, const std::vector<std::uint32_t>&,
                         LONG);
            const void* expected;
        } makings[] = {
            {"16-bit, scaled", kFrameBits,
             [](const ScaledPicture& picture, const std::vector<std::uint16_t>& from16,
                const std::vector<std::uint32_t>&, LONG rowLength) {
                 scalePictureRows(picture, from16.data(), rowLength, 0, 1 << 20);
             },
             frame16.data()},
            {"32-bit, scaled", kTruecolourBits,
             [](const ScaledPicture& picture, const std::vector<std::uint16_t>&,
                const std::vector<std::uint32_t>& from32, LONG rowLength) {
                 scalePictureRows(picture, from32.data(), rowLength, 0, 1 << 20);
             },
             frame32.data()},
            {"32-bit, converted from the raw frame", kTruecolourBits,
             [](const ScaledPicture& picture, const std::vector<std::uint16_t>& from16,
                const std::vector<std::uint32_t>&, LONG rowLength) {
                 convertScaledRows(picture, from16.data(), rowLength, 0, 1 << 20, replicationTables());
             },
             converted.data()},
        };
        for (const auto& making : makings) {
            SCOPED_TRACE(making.what);
            ScaledPicture picture{};
            ASSERT_TRUE(makeScaledPicture(&picture, sample.width, sample.height, sample.frameWidth,
                                          sample.frameHeight, making.bits));
            making.make(picture, frame16, frame32, frameRowPixels);
            int wrong = 0;
            for (LONG y = 0; y < sample.height; ++y) {
                for (LONG x = 0; x < sample.width; ++x) {
                    std::uint32_t shown;
                    std::uint32_t expected;
                    if (making.bits == kFrameBits) {
                        shown = static_cast<const std::uint16_t*>(picture.bits)[y * rowPixels + x];
                        expected = static_cast<const std::uint16_t*>(making.expected)[nearest(x, y)];
                    } else {
                        shown = static_cast<const std::uint32_t*>(picture.bits)[y * rowPixels + x];
                        expected = static_cast<const std::uint32_t*>(making.expected)[nearest(x, y)];
                    }
                    if (shown != expected && ++wrong <= 3) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << std::hex << shown
                                      << ", not " << expected;
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
            releaseScaledPicture(&picture);
        }
    }
}

}  // namespace
