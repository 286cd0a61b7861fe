// The part of the board's screen the held frame covers: inside both the
// screen and the frame, whatever the 384-row rule's offset.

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
        {{true, 512, 300, 84, nullptr, 512, 384, false, 0, false, false, 0}, {84, 0, 512, 300}},
        {{true, 512, 400, -16, nullptr, 512, 384, false, 0, false, false, 0}, {0, 16, 512, 384}},
        {{true, 800, 600, 0, nullptr, 640, 480, false, 0, false, false, 0}, {0, 0, 640, 480}},
        {{true, 512, 0, 384, nullptr, 512, 384, false, 0, false, false, 0}, {384, 0, 0, 0}},
        {{true, 512, 500, -500, nullptr, 512, 384, false, 0, false, false, 0}, {0, 500, 0, 0}},
        {{true, 0, 300, 0, nullptr, 640, 480, false, 0, false, false, 0}, {0, 0, 0, 0}},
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

}  // namespace
