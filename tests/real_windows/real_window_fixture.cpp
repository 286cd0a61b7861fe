#include "real_window_fixture.h"

std::uint16_t boardPixel(int x, int y)
{
    // Six bits of x, six of y, then the xor of their higher bits: (70, 130) gives 6, 2 << 6 and 1
    // ^ 2 = 3, so 0x3086.
    return static_cast<std::uint16_t>((x & 0x3F) | ((y & 0x3F) << 6) | ((((x >> 6) ^ (y >> 6)) & 0xF) << 12));
}

std::uint16_t litPixel(int x, int y)
{
    // Bit 11 is the lowest bit of red in 565, so no pixel comes out as zero.
    return static_cast<std::uint16_t>(boardPixel(x, y) | 0x0800);
}

void fillLit(const StandinControls& controls)
{
    std::uint16_t* back = controls.buffer(1);
    int width = controls.boardWidth();
    for (int y = 0; y < controls.boardHeight(); ++y) {
        for (int x = 0; x < width; ++x) {
            back[y * width + x] = litPixel(x, y);
        }
    }
}

int nearestFrameIndex(int i, int pictureSize, int frameSize)
{
    // With 320 shown from 640, index 0 gives 640 / 640 = 1 and index 319 gives 639. The 2LL keeps
    // the product in 64 bits; pictureSize must not be zero.
    return static_cast<int>((2LL * i + 1) * frameSize / (2LL * pictureSize));
}

int countWrongPixels(HWND window, int clientWidth, int clientHeight, int frameWidth, int frameHeight,
                     const Picture& picture)
{
    std::vector<std::uint32_t> shown = readClientPixels(window, clientWidth, clientHeight);
    int wrong = 0;
    for (int y = 0; y < clientHeight; ++y) {
        for (int x = 0; x < clientWidth; ++x) {
            std::uint32_t pixel = shown[static_cast<std::size_t>(y) * clientWidth + x];
            bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                          y < picture.y + picture.height;
            int frameX = inside ? nearestFrameIndex(x - picture.x, picture.width, frameWidth) : 0;
            int frameY = inside ? nearestFrameIndex(y - picture.y, picture.height, frameHeight) : 0;
            bool right = inside ? shows565(pixel, litPixel(frameX, frameY)) : pixel == 0;
            // Every mismatch is counted, but only the first three are printed.
            if (!right && ++wrong <= 3) {
                ADD_FAILURE() << "window (" << x << "," << y << ") shows 0x" << std::hex << pixel
                              << (inside ? ", frame pixel 0x" : ", outside the picture") << std::hex
                              << (inside ? litPixel(frameX, frameY) : 0);
            }
        }
    }
    return wrong;
}


GlideUnderTest RealWindowTest::loaded_;
std::string RealWindowTest::loadError_;

std::vector<StandinCall> RealWindowTest::runtimeCalls()
{
    std::vector<StandinCall> calls(controls().callCount());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        controls().call(static_cast<int>(i), &calls[i]);
    }
    return calls;
}

void RealWindowTest::fillBackBuffer()
{
    std::uint16_t* back = controls().buffer(1);
    // This returns from the helper alone; the calling test goes on.
    ASSERT_NE(back, nullptr);
    int width = controls().boardWidth();
    int height = controls().boardHeight();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            back[y * width + x] = boardPixel(x, y);
        }
    }
}
