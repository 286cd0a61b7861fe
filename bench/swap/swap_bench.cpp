// What one windowed grBufferSwap costs through our DLL, beside the parts no
// windowed output can avoid: the runtime's read of the frame, its widening
// into the 32-bit bitmap a desktop of more than 16 bits blits fastest, and
// one bare blit of a frame-sized DIB section of that format into the window.
// Whatever the swap costs beyond their sum is ours. Part of that is the window DC and, on a palette
// display, the palette the surface selects and realizes in it before every
// blit, measured as those calls made by hand; "by hand" is the whole frame
// made without our DLL (the same read, then the same GDI calls), the swap's
// floor. The display's depth is known from the open, as the DLL knows it.
//
// A second table puts a 640x480 frame into larger clients, where the swap
// scales it, raw and through the gamma, beside the parts of a 1:1 frame of
// the picture's size: the cost the picture would have if the board's
// screen were the window's size.
//
// A third table shows the frame through the board's gamma (a Voodoo
// Graphics at its default of 1.7) beside the raw swap of the same size, 1:1
// and scaled, on the desktop depth of the X server it runs on, and a fourth
// the gamma conversion alone, in the very code the DLL ships.
//
// A last table is the frame of a game that locks the front buffer once a
// frame (for a HUD drawn through the pointer, or a read of the frame shown)
// beside the plain swap: the runtime's reads and writes it costs a frame, in
// whole frames, as the stand-in's call log counts their pixels, and the time.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bitmap_description.h"
#include "board_codes.h"
#include "entry_table.h"
#include "gamma_curve.h"
#include "gamma_tables.h"
#include "glide_under_test.h"
#include "scaled_picture.h"
#include "test_window.h"

namespace {

constexpr int kRounds = 25;

struct Size {
    std::uint32_t resolution;
    int width;
    int height;
    int callsPerRound;
};

const Size kSizes[] = {
    {kResolution640x480, 640, 480, 40},
    {kResolution800x600, 800, 600, 30},
    {kResolution1024x768, 1024, 768, 20},
};

double ticksPerMicrosecond()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
}

// Microseconds per call of one batch of calls.
template <typename Call>
double timeBatch(int calls, Call call)
{
    static const double perMicrosecond = ticksPerMicrosecond();
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < calls; ++i) {
        call();
    }
    GdiFlush();
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / perMicrosecond / calls;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A DIB section laid out as our surface lays out its bitmap: 5:6:5 or 32-bit,
// top row first, rows a multiple of 4 pixels wide.
struct FrameBitmap {
    HDC memoryDC;
    HBITMAP bitmap;
    HGDIOBJ previous;
    void* pixels;
    std::uint32_t stride;
};

FrameBitmap makeFrameBitmap(int width, int height, WORD bits = kFrameBits)
{
    SurfaceBitmapInfo description{};
    describeBitmap(&description, width, height, bits);
    FrameBitmap frame{};
    frame.memoryDC = CreateCompatibleDC(nullptr);
    frame.bitmap = CreateDIBSection(frame.memoryDC, reinterpret_cast<const BITMAPINFO*>(&description),
                                    DIB_RGB_COLORS, &frame.pixels, nullptr, 0);
    frame.previous = SelectObject(frame.memoryDC, frame.bitmap);
    frame.stride = static_cast<std::uint32_t>(bitmapRowPixels(width) * bits / 8);
    return frame;
}

// The bitmap format our surface shows the frame through on this desktop:
// the frame's own 5:6:5 at 16 bits, 32-bit at any other depth.
WORD pictureBits()
{
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits == kFrameBits ? kFrameBits : kTruecolourBits;
}

// The raw frame widened into a 32-bit picture, as the surface widens it.
void widenFrame(const FrameBitmap& frame, const FrameBitmap& picture, int width, int height)
{
    int rowPixels = bitmapRowPixels(width);
    for (int row = 0; row < height; ++row) {
        convertRowTo32(static_cast<const std::uint16_t*>(frame.pixels) + row * rowPixels,
                       static_cast<std::uint32_t*>(picture.pixels) + row * rowPixels, width, replicationTables());
    }
}

void freeFrameBitmap(FrameBitmap& frame)
{
    SelectObject(frame.memoryDC, frame.previous);
    DeleteObject(frame.bitmap);
    DeleteDC(frame.memoryDC);
}

bool paletteDisplay()
{
    HDC screen = GetDC(nullptr);
    bool palette = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, screen);
    return palette;
}

// What the surface's present() asks of GDI for a 1:1 frame, without our DLL
// around it: the window's DC, the palette where the display has one, the blit.
void presentByHand(HWND window, int width, int height, HDC source, HPALETTE halftone)
{
    static const bool palette = paletteDisplay();
    HDC target = GetDC(window);
    HPALETTE previous = nullptr;
    if (palette) {
        previous = SelectPalette(target, halftone, FALSE);
        RealizePalette(target);
    }
    BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
    if (previous != nullptr) {
        SelectPalette(target, previous, FALSE);
    }
    ReleaseDC(window, target);
}

void fillBackBuffer(const StandinControls& controls)
{
    std::uint16_t* back = controls.buffer(1);
    int width = controls.boardWidth();
    int height = controls.boardHeight();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            back[y * width + x] = static_cast<std::uint16_t>(x * 31 + y * 977);
        }
    }
}

// Opens the board's screen at this resolution in the window, with the same
// refresh, colour format, origin and buffers for every measurement.
bool openWindowedIn(const GlideUnderTest& glide, HWND window, std::uint32_t resolution)
{
    return glide.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)), resolution, 0,
                               2, 0, 2, 1) == 1;
}

bool measure(const GlideUnderTest& glide, const Size& size)
{
    const StandinControls& controls = glide.controls;
    HWND window = createTestWindow(100, 100, size.width, size.height);
    controls.reset();
    if (window == nullptr ||
        !openWindowedIn(glide, window, size.resolution) ||
        controls.boardWidth() != size.width || controls.boardHeight() != size.height) {
        std::printf("%dx%d: cannot open windowed\n", size.width, size.height);
        return false;
    }
    fillBackBuffer(controls);
    // The log's bookkeeping is the same one record for the swap and the
    // direct read; off, neither carries it.
    controls.setLogging(0);

    static const WORD bits = pictureBits();
    FrameBitmap readTarget = makeFrameBitmap(size.width, size.height);
    FrameBitmap blitSource = makeFrameBitmap(size.width, size.height, bits);
    HDC windowDC = GetDC(window);
    auto swap = [&] { glide.glide.bufferSwap(0); };  // interval 0: the frame's cost, no retrace wait
    auto read = [&] {
        controls.readRegion(1, 0, 0, static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height),
                            readTarget.stride, readTarget.pixels);
    };
    auto widen = [&] {
        if (bits != kFrameBits) {
            widenFrame(readTarget, blitSource, size.width, size.height);
        }
    };
    auto blit = [&] { BitBlt(windowDC, 0, 0, size.width, size.height, blitSource.memoryDC, 0, 0, SRCCOPY); };
    HPALETTE halftone = CreateHalftonePalette(windowDC);
    auto present = [&] { presentByHand(window, size.width, size.height, blitSource.memoryDC, halftone); };

    timeBatch(size.callsPerRound / 4, swap);
    timeBatch(size.callsPerRound / 4, read);
    timeBatch(size.callsPerRound / 4, blit);
    std::vector<double> swaps;
    std::vector<double> reads;
    std::vector<double> widenings;
    std::vector<double> blits;
    std::vector<double> presents;
    std::vector<double> framesByHand;
    // The whole frame without our DLL: the runtime's read, the widening where
    // the desktop wants it, then present()'s calls.
    auto frameByHand = [&] {
        read();
        widen();
        present();
    };
    for (int round = 0; round < kRounds; ++round) {
        swaps.push_back(timeBatch(size.callsPerRound, swap));
        reads.push_back(timeBatch(size.callsPerRound, read));
        widenings.push_back(timeBatch(size.callsPerRound, widen));
        blits.push_back(timeBatch(size.callsPerRound, blit));
        presents.push_back(timeBatch(size.callsPerRound, present));
        framesByHand.push_back(timeBatch(size.callsPerRound, frameByHand));
        pumpMessages();
    }
    DeleteObject(halftone);
    ReleaseDC(window, windowDC);
    freeFrameBitmap(readTarget);
    freeFrameBitmap(blitSource);
    int violations = controls.boundsViolations();
    glide.glide.winClose();
    controls.setLogging(1);
    // Parked, not destroyed: without a window manager that waits seconds.
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);

    double swapTime = median(swaps);
    double readTime = median(reads);
    double widenTime = median(widenings);
    double blitTime = median(blits);
    double parts = readTime + widenTime + blitTime;
    double overhead = swapTime - parts;
    double dcAndPalette = median(presents) - blitTime;
    double byHand = median(framesByHand);
    std::printf("%4dx%-4d %9.1f %9.1f %9.1f %9.1f %10.1f %9.1f %9.2f%% %10.1f %11.1f %9.2f%%%s\n", size.width,
                size.height, swapTime, readTime, widenTime, blitTime, parts, overhead, 100.0 * overhead / parts,
                dcAndPalette, byHand, 100.0 * (swapTime - byHand) / byHand,
                violations != 0 ? "  (reads out of bounds!)" : "");
    return violations == 0;
}

struct ScaledSize {
    int clientWidth;
    int clientHeight;
    int callsPerRound;
};

const ScaledSize kScaledSizes[] = {
    {1280, 960, 10},
    {1000, 750, 15},
};

constexpr std::uint32_t kTypeVoodoo = 0;
constexpr std::uint32_t kTypeSst96 = 1;  // a Rush: no gamma table, the raw picture

// The board's default gamma of a Voodoo Graphics, 1.7, as the DLL's tables.
const GammaTables& standardGammaTables()
{
    static GammaTables tables;
    static bool made = false;
    if (!made) {
        GammaCurve curve = boardGammaCurve(ChannelGamma{0x3FD9999A, 1, 1});
        GammaCurve curves[kChannels] = {curve, curve, curve};
        buildGammaTables(curves, &tables);
        made = true;
    }
    return tables;
}

// The application's board: a Voodoo Graphics (its gamma picture) or a Rush
// (the raw frame), told to our DLL through the game's own query.
void queryBoard(const GlideUnderTest& glide, std::uint32_t boardType)
{
    glide.controls.setBoard(boardType, 2);
    std::uint32_t configuration[37] = {};
    glide.glide.queryHardware(configuration);
}

// A 640x480 frame scaled into a larger client, beside what a 1:1 frame of
// the picture's size would cost: the read of this frame, the conversion of
// a frame of the picture's size into the picture's format (none for the raw
// frame at 16 bits) and a 1:1 blit of a bitmap of that size.
bool measureScaled(const GlideUnderTest& glide, const ScaledSize& size, bool gamma)
{
    const StandinControls& controls = glide.controls;
    controls.reset();
    queryBoard(glide, gamma ? kTypeVoodoo : kTypeSst96);
    // Borderless, so the client is the whole window and fits the screen.
    HWND window = createTestWindow(10, 10, 640, 480, WS_POPUP);
    if (window == nullptr ||
        !openWindowedIn(glide, window, kResolution640x480)) {
        std::printf("%dx%d: cannot open windowed\n", size.clientWidth, size.clientHeight);
        return false;
    }
    SetWindowPos(window, nullptr, 0, 0, size.clientWidth, size.clientHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    pumpMessages();
    RECT client{};
    GetClientRect(window, &client);
    if (client.right != size.clientWidth || client.bottom != size.clientHeight) {
        std::printf("%dx%d: window has a %ldx%ld client\n", size.clientWidth, size.clientHeight, client.right,
                    client.bottom);
        return false;
    }
    fillBackBuffer(controls);
    controls.setLogging(0);

    static const WORD bits = pictureBits();
    FrameBitmap frame = makeFrameBitmap(640, 480);
    FrameBitmap pictureFrame = makeFrameBitmap(size.clientWidth, size.clientHeight);
    FrameBitmap picture = makeFrameBitmap(size.clientWidth, size.clientHeight, bits);
    HDC windowDC = GetDC(window);
    auto swap = [&] { glide.glide.bufferSwap(0); };  // interval 0: the frame's cost, no retrace wait
    auto read = [&] { controls.readRegion(1, 0, 0, 640, 480, frame.stride, frame.pixels); };
    const GammaTables& tables = gamma ? standardGammaTables() : replicationTables();
    int rowPixels = bitmapRowPixels(size.clientWidth);
    auto convert = [&] {
        for (int row = 0; row < size.clientHeight; ++row) {
            const std::uint16_t* source = static_cast<const std::uint16_t*>(pictureFrame.pixels) + row * rowPixels;
            if (bits == kTruecolourBits) {
                convertRowTo32(source, static_cast<std::uint32_t*>(picture.pixels) + row * rowPixels,
                               size.clientWidth, tables);
            } else if (gamma) {
                convertRowTo565(source, static_cast<std::uint16_t*>(picture.pixels) + row * rowPixels,
                                size.clientWidth, tables);
            }
        }
    };
    auto blit = [&] { BitBlt(windowDC, 0, 0, size.clientWidth, size.clientHeight, picture.memoryDC, 0, 0, SRCCOPY); };

    timeBatch(size.callsPerRound / 4, swap);
    timeBatch(size.callsPerRound / 4, blit);
    std::vector<double> swaps;
    std::vector<double> reads;
    std::vector<double> conversions;
    std::vector<double> blits;
    for (int round = 0; round < kRounds; ++round) {
        swaps.push_back(timeBatch(size.callsPerRound, swap));
        reads.push_back(timeBatch(size.callsPerRound, read));
        conversions.push_back(timeBatch(size.callsPerRound, convert));
        blits.push_back(timeBatch(size.callsPerRound, blit));
        pumpMessages();
    }
    ReleaseDC(window, windowDC);
    freeFrameBitmap(frame);
    freeFrameBitmap(pictureFrame);
    freeFrameBitmap(picture);
    int violations = controls.boundsViolations();
    glide.glide.winClose();
    controls.setLogging(1);
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);

    double swapTime = median(swaps);
    double parts = median(reads) + median(conversions) + median(blits);
    std::printf("640x480 into %4dx%-4d %-6s %12.1f %9.1f %12.1f %9.1f %11.1f %9.2f%s\n", size.clientWidth,
                size.clientHeight, gamma ? "gamma" : "raw", swapTime, median(reads), median(conversions),
                median(blits), parts, swapTime / parts, violations != 0 ? "  (reads out of bounds!)" : "");
    return violations == 0;
}

struct RepaintSize {
    int clientWidth;
    int clientHeight;
    int callsPerRound;
};

const RepaintSize kRepaintSizes[] = {
    {640, 480, 40},
    {1280, 960, 10},
};

// A borderless window of this client size, away from the origin (at it, a
// window of the board's screen size would be full screen).
HWND popupOfClient(int clientWidth, int clientHeight)
{
    HWND window = createTestWindow(10, 10, 640, 480, WS_POPUP);
    if (window != nullptr) {
        SetWindowPos(window, nullptr, 0, 0, clientWidth, clientHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        pumpMessages();
    }
    return window;
}

// The held 640x480 frame painted again at a WM_PAINT of the window, beside
// the swap of the same frame and a 1:1 blit of the picture's size alone; the paint's
// own cost (the game's procedure, BeginPaint and EndPaint) is that of the
// same message to a window that holds no frame. Under Wine a blit right
// after a paint costs more than one on its own, so the same blit is also
// made by hand after the same paint of that other window.
bool measureRepaint(const GlideUnderTest& glide, const RepaintSize& size)
{
    const StandinControls& controls = glide.controls;
    controls.reset();
    HWND window = popupOfClient(size.clientWidth, size.clientHeight);
    HWND bare = popupOfClient(size.clientWidth, size.clientHeight);
    if (window == nullptr || bare == nullptr ||
        !openWindowedIn(glide, window, kResolution640x480)) {
        std::printf("%dx%d: cannot open windowed\n", size.clientWidth, size.clientHeight);
        return false;
    }
    fillBackBuffer(controls);
    controls.setLogging(0);
    glide.glide.bufferSwap(0);
    int callsAfterSwap = controls.callCount();

    // The clients are of the frame's shape: the picture fills them.
    FrameBitmap picture = makeFrameBitmap(size.clientWidth, size.clientHeight, pictureBits());
    HDC windowDC = GetDC(window);
    auto swap = [&] { glide.glide.bufferSwap(0); };
    auto blit = [&] {
        BitBlt(windowDC, 0, 0, size.clientWidth, size.clientHeight, picture.memoryDC, 0, 0, SRCCOPY);
    };
    auto repaint = [&] { SendMessageA(window, WM_PAINT, 0, 0); };
    auto barePaint = [&] { SendMessageA(bare, WM_PAINT, 0, 0); };
    auto blitAfterPaint = [&] {
        barePaint();
        HDC target = GetDC(bare);
        BitBlt(target, 0, 0, size.clientWidth, size.clientHeight, picture.memoryDC, 0, 0, SRCCOPY);
        ReleaseDC(bare, target);
    };

    timeBatch(size.callsPerRound / 4, repaint);
    timeBatch(size.callsPerRound / 4, blit);
    std::vector<double> swaps;
    std::vector<double> repaints;
    std::vector<double> barePaints;
    std::vector<double> blits;
    std::vector<double> blitsAfterPaints;
    int readsInRepaints = 0;
    for (int round = 0; round < kRounds; ++round) {
        int before = controls.callCount();
        repaints.push_back(timeBatch(size.callsPerRound, repaint));
        readsInRepaints += controls.callCount() - before;
        barePaints.push_back(timeBatch(size.callsPerRound, barePaint));
        blits.push_back(timeBatch(size.callsPerRound, blit));
        blitsAfterPaints.push_back(timeBatch(size.callsPerRound, blitAfterPaint));
        swaps.push_back(timeBatch(size.callsPerRound, swap));
        pumpMessages();
    }
    ReleaseDC(window, windowDC);
    freeFrameBitmap(picture);
    glide.glide.winClose();
    controls.setLogging(1);
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(bare, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);

    double ours = median(repaints) - median(barePaints);
    double blitTime = median(blits);
    double blitAfterPaintTime = median(blitsAfterPaints) - median(barePaints);
    std::printf("640x480 into %4dx%-4d %9.1f %9.1f %11.1f %11.1f %9.1f %11.1f %9.2f %10.2f%s\n", size.clientWidth,
                size.clientHeight, median(swaps), median(repaints), median(barePaints), ours, blitTime,
                blitAfterPaintTime, ours / blitTime, ours / blitAfterPaintTime,
                readsInRepaints != 0 || callsAfterSwap == 0 ? "  (a repaint called the runtime!)" : "");
    return readsInRepaints == 0;
}

struct GammaSize {
    std::uint32_t resolution;
    int width;
    int height;
    int scaledWidth;  // the client of the scaled rows
    int scaledHeight;
    int callsPerRound;
};

const GammaSize kGammaSizes[] = {
    {kResolution640x480, 640, 480, 800, 600, 30},
    {kResolution800x600, 800, 600, 1000, 750, 20},
    {kResolution1024x768, 1024, 768, 1280, 960, 12},
};

// Median microseconds of an interval-0 swap of this frame into a client of
// this size, the application's board being of this type.
double swapTime(const GlideUnderTest& glide, const GammaSize& size, int clientWidth, int clientHeight,
                std::uint32_t boardType, bool* clean)
{
    const StandinControls& controls = glide.controls;
    controls.reset();
    queryBoard(glide, boardType);
    // Borderless, so the client is the whole window and fits the screen; off
    // the origin, or a window of the board's size would be full screen.
    HWND window = createTestWindow(10, 10, size.width, size.height, WS_POPUP);
    if (window == nullptr ||
        !openWindowedIn(glide, window, size.resolution)) {
        *clean = false;
        return 0;
    }
    SetWindowPos(window, nullptr, 0, 0, clientWidth, clientHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    pumpMessages();
    fillBackBuffer(controls);
    controls.setLogging(0);
    auto swap = [&] { glide.glide.bufferSwap(0); };
    timeBatch(size.callsPerRound / 4, swap);
    std::vector<double> swaps;
    for (int round = 0; round < kRounds; ++round) {
        swaps.push_back(timeBatch(size.callsPerRound, swap));
        pumpMessages();
    }
    *clean = *clean && controls.boundsViolations() == 0;
    glide.glide.winClose();
    controls.setLogging(1);
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    return median(swaps);
}

bool measureGamma(const GlideUnderTest& glide, const GammaSize& size)
{
    bool clean = true;
    for (bool scaled : {false, true}) {
        int clientWidth = scaled ? size.scaledWidth : size.width;
        int clientHeight = scaled ? size.scaledHeight : size.height;
        double raw = swapTime(glide, size, clientWidth, clientHeight, kTypeSst96, &clean);
        double gamma = swapTime(glide, size, clientWidth, clientHeight, kTypeVoodoo, &clean);
        std::printf("%4dx%-4d into %4dx%-4d %11.1f %11.1f %9.2f%s\n", size.width, size.height, clientWidth,
                    clientHeight, raw, gamma, gamma / raw, clean ? "" : "  (failed or read out of bounds!)");
    }
    return clean;
}

// The conversion of one frame alone, through the board's default gamma.
void measureConversion(const GammaSize& size)
{
    const GammaTables& tables = standardGammaTables();
    int rowPixels = bitmapRowPixels(size.width);
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(rowPixels) * size.height);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint16_t>(i * 40503u);
    }
    std::vector<std::uint32_t> picture(frame.size());
    std::vector<std::uint16_t> picture565(frame.size());
    auto to32 = [&] {
        for (int row = 0; row < size.height; ++row) {
            convertRowTo32(frame.data() + row * rowPixels, picture.data() + row * rowPixels, size.width, tables);
        }
    };
    auto to565 = [&] {
        for (int row = 0; row < size.height; ++row) {
            convertRowTo565(frame.data() + row * rowPixels, picture565.data() + row * rowPixels, size.width, tables);
        }
    };
    // The floor of the 32-bit conversion on this machine: the same reads
    // and writes with no lookup at all.
    auto widenOnly = [&] {
        for (std::size_t i = 0; i < frame.size(); ++i) {
            picture[i] = frame[i];
        }
    };
    std::vector<double> times32;
    std::vector<double> times565;
    std::vector<double> timesCopy;
    for (int round = 0; round < kRounds; ++round) {
        times32.push_back(timeBatch(size.callsPerRound, to32));
        times565.push_back(timeBatch(size.callsPerRound, to565));
        timesCopy.push_back(timeBatch(size.callsPerRound, widenOnly));
    }
    double pixels = static_cast<double>(size.width) * size.height;
    std::printf("%4dx%-4d %12.1f %12.3f %12.1f %12.3f %16.3f\n", size.width, size.height, median(times32),
                1000.0 * median(times32) / pixels, median(times565), 1000.0 * median(times565) / pixels,
                1000.0 * median(timesCopy) / pixels);
}

// Our scaling alone: a frame-sized picture into a scaled one, in the very
// code the DLL ships, beside a plain copy of as many pixels of the picture.
void measureScaling(const ScaledSize& size, WORD bits)
{
    FrameBitmap frame = makeFrameBitmap(640, 480, bits);
    ScaledPicture scaled{};
    if (!makeScaledPicture(&scaled, size.clientWidth, size.clientHeight, 640, 480, bits)) {
        std::printf("%dx%d: no scaled picture\n", size.clientWidth, size.clientHeight);
        freeFrameBitmap(frame);
        return;
    }
    auto scale = [&] { scalePictureRows(scaled, frame.pixels, bitmapRowPixels(640), 0, 480); };
    std::size_t words = static_cast<std::size_t>(bitmapRowPixels(size.clientWidth)) * size.clientHeight * bits / 32;
    std::vector<std::uint32_t> copied(words);
    auto copy = [&] {
        const auto* source = static_cast<const std::uint32_t*>(scaled.bits);
        for (std::size_t i = 0; i < words; ++i) {
            copied[i] = source[i];
        }
    };
    std::vector<double> scalings;
    std::vector<double> copies;
    for (int round = 0; round < kRounds; ++round) {
        scalings.push_back(timeBatch(size.callsPerRound, scale));
        copies.push_back(timeBatch(size.callsPerRound, copy));
    }
    double pixels = static_cast<double>(size.clientWidth) * size.clientHeight;
    std::printf("640x480 into %4dx%-4d %5d %12.1f %12.3f %14.3f\n", size.clientWidth, size.clientHeight, bits,
                median(scalings), 1000.0 * median(scalings) / pixels, 1000.0 * median(copies) / pixels);
    releaseScaledPicture(&scaled);
    freeFrameBitmap(frame);
}


// Whole frames the runtime read and wrote from the log's position on.
struct FramesMoved {
    double read;
    double written;
};

FramesMoved framesMovedSince(const StandinControls& controls, int position, int width, int height)
{
    double frame = static_cast<double>(width) * height;
    FramesMoved moved{0.0, 0.0};
    StandinCall call{};
    for (int i = position; controls.call(i, &call) != 0; ++i) {
        if (call.index == EntryIndex::grLfbReadRegion) {
            moved.read += static_cast<double>(call.words[3]) * call.words[4] / frame;
        } else if (call.index == EntryIndex::grLfbWriteRegion) {
            moved.written += static_cast<double>(call.words[4]) * call.words[5] / frame;
        }
    }
    return moved;
}

bool measureFrontBufferLock(const GlideUnderTest& glide, const Size& size)
{
    const StandinControls& controls = glide.controls;
    HWND window = createTestWindow(100, 100, size.width, size.height);
    controls.reset();
    if (window == nullptr ||
        !openWindowedIn(glide, window, size.resolution)) {
        std::printf("%dx%d: cannot open windowed\n", size.width, size.height);
        return false;
    }
    fillBackBuffer(controls);
    auto swap = [&] { glide.glide.bufferSwap(0); };
    auto lockedFrame = [&](std::uint32_t lockType) {
        glide.glide.bufferSwap(0);
        LockInformation information{sizeof(LockInformation), nullptr, 0, 0, 0};
        if (glide.glide.lfbLock(lockType, kFrontBuffer, kWriteMode565, 0, 0, &information) != 0) {
            static_cast<std::uint16_t*>(information.pointer)[0] ^= lockType == kLockWriteOnly ? 1 : 0;
            glide.glide.lfbUnlock(lockType, kFrontBuffer);
        }
    };
    auto readLocked = [&] { lockedFrame(kLockReadOnly); };
    auto writeLocked = [&] { lockedFrame(kLockWriteOnly); };
    // What each kind of frame moves, over a few frames with the log on.
    constexpr int kCounted = 4;
    FramesMoved moved[3];
    int position = controls.callCount();
    for (int frame = 0; frame < kCounted; ++frame) {
        swap();
    }
    moved[0] = framesMovedSince(controls, position, size.width, size.height);
    position = controls.callCount();
    for (int frame = 0; frame < kCounted; ++frame) {
        readLocked();
    }
    moved[1] = framesMovedSince(controls, position, size.width, size.height);
    position = controls.callCount();
    for (int frame = 0; frame < kCounted; ++frame) {
        writeLocked();
    }
    moved[2] = framesMovedSince(controls, position, size.width, size.height);
    controls.setLogging(0);
    std::vector<double> times[3];
    for (int round = 0; round < kRounds; ++round) {
        times[0].push_back(timeBatch(size.callsPerRound, swap));
        times[1].push_back(timeBatch(size.callsPerRound, readLocked));
        times[2].push_back(timeBatch(size.callsPerRound, writeLocked));
        pumpMessages();
    }
    int violations = controls.boundsViolations();
    glide.glide.winClose();
    controls.setLogging(1);
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    const char* kinds[3] = {"swap alone", "+ read lock", "+ write lock"};
    for (int kind = 0; kind < 3; ++kind) {
        std::printf("%4dx%-4d %-14s %12.2f %12.2f %12.1f %9.2f%s\n", size.width, size.height, kinds[kind],
                    moved[kind].read / kCounted, moved[kind].written / kCounted, median(times[kind]),
                    median(times[kind]) / median(times[0]), violations != 0 ? "  (reads out of bounds!)" : "");
    }
    return violations == 0;
}

}  // namespace

int main()
{
    GlideUnderTest glide;
    std::string error = loadGlideUnderTest(&glide);
    if (!error.empty()) {
        std::printf("swap_bench: %s\n", error.c_str());
        unloadGlideUnderTest(&glide);
        return 1;
    }
    std::printf("windowed grBufferSwap through glide2x.dll against its irreducible parts\n");
    std::printf("median of %d rounds, microseconds per call; goal: overhead under 30 us a frame, about one GetDC\n",
                kRounds);
    std::printf("%-9s %9s %9s %9s %9s %10s %9s %10s %10s %11s %10s\n", "frame", "swap", "read", "widen", "blit",
                "parts", "overhead", "overhead%", "of it: DC", "by hand", "vs by hand");
    bool clean = true;
    for (const Size& size : kSizes) {
        clean = measure(glide, size) && clean;
    }
    std::printf("\nwindowed grBufferSwap scaling a 640x480 frame into a larger client, against a 1:1 frame of the "
                "picture's size\n");
    std::printf("median of %d rounds, microseconds per call; goal: scaled swap at most 1.2x (read + conversion at "
                "the picture's size + 1:1 blit of the picture)\n",
                kRounds);
    std::printf("%-21s %-6s %12s %9s %12s %9s %11s %9s\n", "frame into client", "board", "scaled swap", "read",
                "conversion", "1:1 blit", "parts", "swap/parts");
    for (const ScaledSize& size : kScaledSizes) {
        for (bool gamma : {false, true}) {
            clean = measureScaled(glide, size, gamma) && clean;
        }
    }
    std::printf("\nthe held frame painted again by a Windows paint, beside a swap of it and the blit alone\n");
    std::printf("median of %d rounds, microseconds per call; goal: ours in the repaint no more than the blit (1:1 of the picture)\n",
                kRounds);
    std::printf("%-21s %9s %9s %11s %11s %9s %11s %9s %10s\n", "frame into client", "swap", "repaint",
                "bare paint", "ours in it", "blit", "after paint", "ours/blit", "ours/after");
    for (const RepaintSize& size : kRepaintSizes) {
        clean = measureRepaint(glide, size) && clean;
    }
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    std::printf("\nwindowed grBufferSwap through the board's gamma (1.7) against the raw swap, on a %d-bit desktop\n",
                bits);
    std::printf("median of %d rounds, microseconds per call; goal: at 24/32 bits raw no slower than gamma, at 16 "
                "gamma at most 1.2x raw\n",
                kRounds);
    std::printf("%-24s %11s %11s %9s\n", "frame into client", "raw swap", "gamma swap", "gamma/raw");
    for (const GammaSize& size : kGammaSizes) {
        clean = measureGamma(glide, size) && clean;
    }
    std::printf("\nthe gamma conversion alone, per frame; goal: under 1 ns a pixel\n");
    std::printf("%-9s %12s %12s %12s %12s %16s\n", "frame", "to 32 (us)", "ns/pixel", "to 565 (us)", "ns/pixel",
                "plain widen ns/px");
    for (const GammaSize& size : kGammaSizes) {
        measureConversion(size);
    }
    std::printf("\nour scaling alone, per frame, beside a plain copy of the picture's pixels\n");
    std::printf("%-21s %5s %12s %12s %14s\n", "frame into picture", "bits", "scale (us)", "ns/pixel",
                "copy ns/pixel");
    for (const ScaledSize& size : kScaledSizes) {
        for (WORD bits : {kTruecolourBits, kFrameBits}) {
            measureScaling(size, bits);
        }
    }
    std::printf("\na frame of a game that locks the front buffer once a frame, beside the plain swap\n");
    std::printf("whole frames the runtime read and wrote a frame (the stand-in's log), median of %d rounds, "
                "microseconds a frame\n",
                kRounds);
    std::printf("%-9s %-14s %12s %12s %12s %9s\n", "frame", "frame", "reads", "writes", "us/frame", "vs swap");
    for (const Size& size : kSizes) {
        clean = measureFrontBufferLock(glide, size) && clean;
    }
    unloadGlideUnderTest(&glide);
    return clean ? 0 : 1;
}
