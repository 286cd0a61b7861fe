#include "real_window_fixture.h"

std::uint16_t boardPixel(int x, int y)
{
    return static_cast<std::uint16_t>((x & 0x3F) | ((y & 0x3F) << 6) | ((((x >> 6) ^ (y >> 6)) & 0xF) << 12));
}

std::uint16_t litPixel(int x, int y)
{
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

int countWrongPixels(HWND window, int clientWidth, int clientHeight, int frameWidth, int frameHeight,
                     const Picture& picture, bool exact)
{
    std::vector<std::uint32_t> shown = readClientPixels(window, clientWidth, clientHeight);
    int wrong = 0;
    for (int y = 0; y < clientHeight; ++y) {
        for (int x = 0; x < clientWidth; ++x) {
            std::uint32_t pixel = shown[static_cast<std::size_t>(y) * clientWidth + x];
            bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                          y < picture.y + picture.height;
            bool right = !inside && pixel == 0;
            int frameX = (x - picture.x) * frameWidth / picture.width;
            int frameY = (y - picture.y) * frameHeight / picture.height;
            int slack = exact ? 0 : 1;
            for (int dy = -slack; inside && !right && dy <= slack; ++dy) {
                for (int dx = -slack; !right && dx <= slack; ++dx) {
                    int sx = frameX + dx;
                    int sy = frameY + dy;
                    right = sx >= 0 && sy >= 0 && sx < frameWidth && sy < frameHeight &&
                            shows565(pixel, litPixel(sx, sy));
                }
            }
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
    ASSERT_NE(back, nullptr);
    int width = controls().boardWidth();
    int height = controls().boardHeight();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            back[y * width + x] = boardPixel(x, y);
        }
    }
}
