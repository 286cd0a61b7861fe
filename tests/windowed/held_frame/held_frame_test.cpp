// The part of the board's screen the held frame covers: inside both the
// screen and the frame, whatever the 384-row rule's offset; and the part of
// a board area that lies in it, empty for an area that only touches it.

#include <gtest/gtest.h>

#include "held_frame.h"

namespace {

TEST(ClampedReadRegion, KeepsInsideBothTheScreenAndTheFrame)
{
    struct Case {
        WindowState state;  // windowed, frame width, height, readOffsetY, surface, screen width, height
        ReadRegion region;  // sourceY, destinationRow, width, height
    };
    const Case cases[] = {
        {{true, 512, 300, 84, nullptr, 512, 384, false, 0, false, false, 0, false}, {84, 0, 512, 300}},
        {{true, 512, 400, -16, nullptr, 512, 384, false, 0, false, false, 0, false}, {0, 16, 512, 384}},
        {{true, 800, 600, 0, nullptr, 640, 480, false, 0, false, false, 0, false}, {0, 0, 640, 480}},
        {{true, 512, 0, 384, nullptr, 512, 384, false, 0, false, false, 0, false}, {384, 0, 0, 0}},
        {{true, 512, 500, -500, nullptr, 512, 384, false, 0, false, false, 0, false}, {0, 500, 0, 0}},
        {{true, 0, 300, 0, nullptr, 640, 480, false, 0, false, false, 0, false}, {0, 0, 0, 0}},
    };
    for (const Case& sample : cases) {
        const WindowState& s = sample.state;
        SCOPED_TRACE(testing::Message() << "frame " << s.frameWidth << "x" << s.frameHeight << " offset "
                                        << s.readOffsetY << " screen " << s.screenWidth << "x" << s.screenHeight);
        ReadRegion region = clampedReadRegion(s);
        EXPECT_EQ(region.width, sample.region.width);
        EXPECT_EQ(region.height, sample.region.height);
        if (sample.region.height > 0) {
            EXPECT_EQ(region.sourceY, sample.region.sourceY);
            EXPECT_EQ(region.destinationRow, sample.region.destinationRow);
        }
    }
}

TEST(FrameOverlap, IsThePartOfTheAreaInTheFrameAndEmptyForAnAreaThatOnlyTouchesIt)
{
    // Board columns 0..512, rows 84..384, as the 384-row rule reads them.
    const ReadRegion frame{84, 0, 512, 300};
    struct Case {
        const char* what;
        std::int32_t x;
        std::int32_t y;
        std::int32_t width;
        std::int32_t height;
        FrameOverlap overlap;  // left, top, right, bottom; unchecked when empty
        bool empty;
    };
    const Case cases[] = {
        {"inside", 10, 100, 20, 30, {10, 100, 30, 130}, false},
        {"the whole frame and more", -5, 0, 600, 400, {0, 84, 512, 384}, false},
        {"ending at the right edge", 500, 100, 12, 5, {500, 100, 512, 105}, false},
        {"starting at the right edge", 512, 100, 12, 5, {}, true},
        {"across the right edge", 510, 100, 12, 5, {510, 100, 512, 105}, false},
        {"ending at the top edge", 10, 80, 5, 4, {}, true},
        {"across the top edge", 10, 80, 5, 5, {10, 84, 15, 85}, false},
        {"starting at the top edge", 10, 84, 5, 1, {10, 84, 15, 85}, false},
        {"ending at the bottom edge", 10, 380, 5, 4, {10, 380, 15, 384}, false},
        {"starting at the bottom edge", 10, 384, 5, 4, {}, true},
        {"ending at the left edge", -5, 100, 5, 5, {}, true},
        {"across the left edge", -5, 100, 6, 5, {0, 100, 1, 105}, false},
        {"touching the bottom right corner from outside", 512, 384, 5, 5, {}, true},
        {"one pixel in the bottom right corner", 511, 383, 5, 5, {511, 383, 512, 384}, false},
        {"no width", 10, 100, 0, 5, {}, true},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        FrameOverlap overlap = frameOverlap(frame, sample.x, sample.y, sample.width, sample.height);
        ASSERT_EQ(overlap.empty(), sample.empty);
        if (!sample.empty) {
            EXPECT_EQ(overlap.left, sample.overlap.left);
            EXPECT_EQ(overlap.top, sample.overlap.top);
            EXPECT_EQ(overlap.right, sample.overlap.right);
            EXPECT_EQ(overlap.bottom, sample.overlap.bottom);
        }
    }
}

}  // namespace
