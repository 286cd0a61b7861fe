/*
 * Checks fillNearestMap, which chooses a frame index for each picture index, and then the row
 * scalers that copy pixels through such a column table. The map is compared with the exact integer
 * formula over growing, shrinking and one-pixel sizes. The scalers run on a hand-written table, so
 * a fault in the map cannot hide one in them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "picture_scaling.h"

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

}  // namespace
