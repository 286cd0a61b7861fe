// What one windowed grBufferSwap costs through our DLL, beside the parts no
// windowed output can avoid (the runtime's read of the frame, its widening
// into the 32-bit bitmap a desktop of more than 16 bits blits fastest, one
// blit of a frame-sized DIB section of that format) and beside the same
// frame made by hand: the same read into the DIB that is then blitted (or
// into a buffer that is then widened into it), through the same GDI calls.
// By hand is the swap's floor. Every DIB blitted was written before.
//
// Then a 640x480 frame in larger clients, where the swap scales it, raw and
// through the gamma, beside the parts of a 1:1 frame of the picture's size
// and beside the same scaled frame made by hand with the DLL's own scaling
// code; a half-size frame doubled beside a full-size frame 1:1 in the same
// client; the held frame painted again; the swap through the board's gamma
// beside the raw one; a window the DLL hears no display change in beside
// one it does; the gamma conversion and the scaling alone, in the very code
// the DLL ships; and the frame of a game that locks the front buffer once
// a frame, in whole frames the runtime read and wrote and in time.
//
// Each table's variants run interleaved, one batch of each a round, in an
// order that turns round by round, so a drift of the host spreads over all
// of them. Each heading names the desktop's depth.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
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

// kRounds rounds of one batch of each variant, the first variant of round r
// being variant r (mod their count): the medians of each, in microseconds a
// call. Messages are pumped between rounds, as a game's loop does.
std::vector<double> interleavedMedians(int calls, const std::vector<std::function<void()>>& variants)
{
    std::size_t count = variants.size();
    for (const auto& variant : variants) {
        timeBatch(calls / 4 + 1, variant);
    }
    std::vector<std::vector<double>> times(count);
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t step = 0; step < count; ++step) {
            std::size_t which = (static_cast<std::size_t>(round) + step) % count;
            times[which].push_back(timeBatch(calls, variants[which]));
        }
        pumpMessages();
    }
    std::vector<double> medians;
    for (const auto& batch : times) {
        medians.push_back(median(batch));
    }
    return medians;
}

// The desktop's depth as the player set it: the X server's when the bench
// runs on one of a known depth (a 24-bit X server keeps 32-bit pixels, which
// is what GDI reports), else GDI's.
std::string desktopDepthName()
{
    const char* asked = std::getenv("GLIDE2X_DESKTOP_BITS");
    if (asked != nullptr && *asked != '\0') {
        return std::string(asked) + "-bit";
    }
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return std::to_string(bits) + "-bit";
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
    // Written through, as every picture the DLL blits is: under Wine a DIB
    // never written blits faster than one that was.
    auto* bytes = static_cast<unsigned char*>(frame.pixels);
    for (std::size_t i = 0; bytes != nullptr && i < static_cast<std::size_t>(frame.stride) * height; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 131u + 7u);
    }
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
    // At 16 bits the frame is read straight into the DIB that is blitted, as
    // the surface reads it into its bitmap; above, into a buffer that is
    // then widened into it.
    FrameBitmap blitSource = makeFrameBitmap(size.width, size.height, bits);
    FrameBitmap readBuffer = makeFrameBitmap(size.width, size.height);
    const FrameBitmap& readTarget = bits == kFrameBits ? blitSource : readBuffer;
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
    // The whole frame without our DLL: the runtime's read, the widening where
    // the desktop wants it, then present()'s calls.
    auto frameByHand = [&] {
        read();
        widen();
        present();
    };
    std::vector<double> medians = interleavedMedians(size.callsPerRound, {swap, read, widen, blit, present, frameByHand});
    DeleteObject(halftone);
    ReleaseDC(window, windowDC);
    freeFrameBitmap(readBuffer);
    freeFrameBitmap(blitSource);
    int violations = controls.boundsViolations();
    glide.glide.winClose();
    controls.setLogging(1);
    // Parked, not destroyed: without a window manager that waits seconds.
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);

    double swapTime = medians[0];
    double readTime = medians[1];
    double widenTime = medians[2];
    double blitTime = medians[3];
    double parts = readTime + widenTime + blitTime;
    double overhead = swapTime - parts;
    double dcAndPalette = medians[4] - blitTime;
    double byHand = medians[5];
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
    // By hand, as the surface makes it: at 16 bits the frame read into a
    // 5:6:5 DIB of its size (through the gamma: read apart and converted
    // into it), scaled from there; above, read apart and scaled straight
    // from the raw frame through the conversion; then the scaled DIB blitted.
    FrameBitmap frameBitmap = makeFrameBitmap(640, 480);
    ScaledPicture scaled{};
    if (!makeScaledPicture(&scaled, size.clientWidth, size.clientHeight, 640, 480, bits)) {
        std::printf("%dx%d: no scaled picture\n", size.clientWidth, size.clientHeight);
        return false;
    }
    int frameRowPixels = bitmapRowPixels(640);
    bool readApart = bits == kTruecolourBits || gamma;
    auto frameByHand = [&] {
        void* readInto = readApart ? frame.pixels : frameBitmap.pixels;
        controls.readRegion(1, 0, 0, 640, 480, frame.stride, readInto);
        const auto* raw = static_cast<const std::uint16_t*>(readInto);
        if (bits == kTruecolourBits) {
            convertScaledRows(scaled, raw, frameRowPixels, 0, 480, tables);
        } else {
            if (gamma) {
                for (int row = 0; row < 480; ++row) {
                    convertRowTo565(raw + row * frameRowPixels,
                                    static_cast<std::uint16_t*>(frameBitmap.pixels) + row * frameRowPixels, 640,
                                    tables);
                }
            }
            scalePictureRows(scaled, frameBitmap.pixels, frameRowPixels, 0, 480);
        }
        HDC target = GetDC(window);
        BitBlt(target, 0, 0, size.clientWidth, size.clientHeight, scaled.memoryDC, 0, 0, SRCCOPY);
        ReleaseDC(window, target);
    };

    std::vector<double> medians = interleavedMedians(size.callsPerRound, {swap, read, convert, blit, frameByHand});
    ReleaseDC(window, windowDC);
    releaseScaledPicture(&scaled);
    freeFrameBitmap(frameBitmap);
    freeFrameBitmap(frame);
    freeFrameBitmap(pictureFrame);
    freeFrameBitmap(picture);
    int violations = controls.boundsViolations();
    glide.glide.winClose();
    controls.setLogging(1);
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);

    double swapTime = medians[0];
    double parts = medians[1] + medians[2] + medians[3];
    std::printf("640x480 into %4dx%-4d %-6s %12.1f %9.1f %12.1f %9.1f %11.1f %9.2f %10.1f %10.2f%%%s\n",
                size.clientWidth, size.clientHeight, gamma ? "gamma" : "raw", swapTime, medians[1], medians[2],
                medians[3], parts, swapTime / parts, medians[4], 100.0 * (swapTime - medians[4]) / medians[4],
                violations != 0 ? "  (reads out of bounds!)" : "");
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
    int readsInRepaints = 0;
    auto repaint = [&] {
        int before = controls.callCount();
        SendMessageA(window, WM_PAINT, 0, 0);
        readsInRepaints += controls.callCount() - before;
    };
    auto barePaint = [&] { SendMessageA(bare, WM_PAINT, 0, 0); };
    auto blitAfterPaint = [&] {
        barePaint();
        HDC target = GetDC(bare);
        BitBlt(target, 0, 0, size.clientWidth, size.clientHeight, picture.memoryDC, 0, 0, SRCCOPY);
        ReleaseDC(bare, target);
    };
    std::vector<double> medians = interleavedMedians(size.callsPerRound, {repaint, barePaint, blit, blitAfterPaint, swap});
    ReleaseDC(window, windowDC);
    freeFrameBitmap(picture);
    glide.glide.winClose();
    controls.setLogging(1);
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(bare, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);

    double ours = medians[0] - medians[1];
    double blitTime = medians[2];
    double blitAfterPaintTime = medians[3] - medians[1];
    std::printf("640x480 into %4dx%-4d %9.1f %9.1f %11.1f %11.1f %9.1f %11.1f %9.2f %10.2f%s\n", size.clientWidth,
                size.clientHeight, medians[4], medians[0], medians[1], ours, blitTime,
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

// A windowed session to time swaps in: the application's board, the window
// it opens on, the client it opens with (the frame's size) and the client it
// then shows the frame in.
struct Session {
    HWND window;
    std::uint32_t resolution;
    std::uint32_t boardType;
    int openWidth;
    int openHeight;
    int clientWidth;
    int clientHeight;
    // A borderless top-level window, sized and placed for each open: off the
    // origin at the open, or a window of the board's size would be full
    // screen, then at it, so a large client fits the screen. Else left as is.
    bool placed;
};

// Median microseconds of an interval-0 swap in each session. A round opens
// each session in turn, in an order that turns round by round, swaps one
// batch in it and closes it, so the sessions are timed side by side.
std::vector<double> interleavedSessionSwaps(const GlideUnderTest& glide, const std::vector<Session>& sessions,
                                            int calls, bool* clean)
{
    const StandinControls& controls = glide.controls;
    std::vector<std::vector<double>> times(sessions.size());
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t step = 0; step < sessions.size(); ++step) {
            const Session& session = sessions[(static_cast<std::size_t>(round) + step) % sessions.size()];
            controls.reset();
            queryBoard(glide, session.boardType);
            if (session.placed) {
                SetWindowPos(session.window, nullptr, 10, 10, session.openWidth, session.openHeight,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                pumpMessages();
            }
            if (!openWindowedIn(glide, session.window, session.resolution)) {
                *clean = false;
                return std::vector<double>(sessions.size(), 0.0);
            }
            if (session.placed) {
                SetWindowPos(session.window, nullptr, 0, 0, session.clientWidth, session.clientHeight,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            pumpMessages();
            fillBackBuffer(controls);
            controls.setLogging(0);
            auto swap = [&] { glide.glide.bufferSwap(0); };  // interval 0: the frame's cost, no retrace wait
            timeBatch(calls / 4 + 1, swap);
            times[(static_cast<std::size_t>(round) + step) % sessions.size()].push_back(timeBatch(calls, swap));
            *clean = *clean && controls.boundsViolations() == 0;
            glide.glide.winClose();
            controls.setLogging(1);
        }
    }
    std::vector<double> medians;
    for (const auto& batch : times) {
        medians.push_back(median(batch));
    }
    return medians;
}

void parkWindow(HWND window)
{
    // Parked, not destroyed: without a window manager that waits seconds.
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

bool measureGamma(const GlideUnderTest& glide, const GammaSize& size)
{
    bool clean = true;
    HWND window = createTestWindow(10, 10, size.width, size.height, WS_POPUP);
    for (bool scaled : {false, true}) {
        int clientWidth = scaled ? size.scaledWidth : size.width;
        int clientHeight = scaled ? size.scaledHeight : size.height;
        std::vector<Session> sessions;
        for (std::uint32_t board : {kTypeSst96, kTypeVoodoo}) {
            sessions.push_back(
                Session{window, size.resolution, board, size.width, size.height, clientWidth, clientHeight, true});
        }
        std::vector<double> swaps = interleavedSessionSwaps(glide, sessions, size.callsPerRound, &clean);
        std::printf("%4dx%-4d into %4dx%-4d %11.1f %11.1f %9.2f%s\n", size.width, size.height, clientWidth,
                    clientHeight, swaps[0], swaps[1], swaps[1] / swaps[0],
                    clean ? "" : "  (failed or read out of bounds!)");
    }
    parkWindow(window);
    return clean;
}

// A frame of half the client's size each way, doubled, beside a frame of the
// client's size shown 1:1 in the same client: the raw frame, the board's
// screen the smallest that holds the frame.
bool measureDoubledFrame(const GlideUnderTest& glide)
{
    bool clean = true;
    HWND window = createTestWindow(10, 10, 1000, 750, WS_POPUP);
    std::vector<Session> sessions = {
        Session{window, kResolution640x480, kTypeSst96, 500, 375, 1000, 750, true},
        Session{window, kResolution1024x768, kTypeSst96, 1000, 750, 1000, 750, true},
    };
    std::vector<double> swaps = interleavedSessionSwaps(glide, sessions, 15, &clean);
    std::printf(" 500x375  doubled into 1000x750 %11.1f %14.1f %9.2f%s\n", swaps[0], swaps[1], swaps[0] / swaps[1],
                clean ? "" : "  (failed or read out of bounds!)");
    parkWindow(window);
    return clean;
}

// A 640x480 frame in a child window, whose display changes reach no
// procedure of ours (Windows sends them to top-level windows only), so the
// surface looks at the display at every present, beside the same frame in a
// top-level window, which hears of them.
bool measureDisplayLook(const GlideUnderTest& glide)
{
    bool clean = true;
    HWND topLevel = createTestWindow(10, 10, 640, 480, WS_POPUP);
    HWND parent = createTestWindow(20, 20, 640, 480, WS_POPUP);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (topLevel == nullptr || parent == nullptr || child == nullptr) {
        std::printf("no windows for the display's look\n");
        return false;
    }
    pumpMessages();
    std::vector<Session> sessions = {
        Session{topLevel, kResolution640x480, kTypeSst96, 640, 480, 640, 480, false},
        Session{child, kResolution640x480, kTypeSst96, 640, 480, 640, 480, false},
    };
    std::vector<double> swaps = interleavedSessionSwaps(glide, sessions, 40, &clean);
    std::printf(" 640x480  %14.1f %14.1f %12.1f%s\n", swaps[0], swaps[1], swaps[1] - swaps[0],
                clean ? "" : "  (failed or read out of bounds!)");
    parkWindow(topLevel);
    parkWindow(parent);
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
    std::vector<double> medians = interleavedMedians(size.callsPerRound, {to32, to565, widenOnly});
    double pixels = static_cast<double>(size.width) * size.height;
    std::printf("%4dx%-4d %12.1f %12.3f %12.1f %12.3f %16.3f\n", size.width, size.height, medians[0],
                1000.0 * medians[0] / pixels, medians[1], 1000.0 * medians[1] / pixels, 1000.0 * medians[2] / pixels);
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
    std::vector<double> medians = interleavedMedians(size.callsPerRound, {scale, copy});
    double pixels = static_cast<double>(size.clientWidth) * size.clientHeight;
    std::printf("640x480 into %4dx%-4d %5d %12.1f %12.3f %14.3f\n", size.clientWidth, size.clientHeight, bits,
                medians[0], 1000.0 * medians[0] / pixels, 1000.0 * medians[1] / pixels);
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
    std::vector<double> times = interleavedMedians(size.callsPerRound, {swap, readLocked, writeLocked});
    int violations = controls.boundsViolations();
    glide.glide.winClose();
    controls.setLogging(1);
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    const char* kinds[3] = {"swap alone", "+ read lock", "+ write lock"};
    for (int kind = 0; kind < 3; ++kind) {
        std::printf("%4dx%-4d %-14s %12.2f %12.2f %12.1f %9.2f%s\n", size.width, size.height, kinds[kind],
                    moved[kind].read / kCounted, moved[kind].written / kCounted, times[kind],
                    times[kind] / times[0], violations != 0 ? "  (reads out of bounds!)" : "");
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
    const std::string desktop = desktopDepthName() + " desktop";
    const char* on = desktop.c_str();
    std::printf("windowed grBufferSwap through glide2x.dll against its irreducible parts and by hand, on a %s\n", on);
    std::printf("median of %d interleaved rounds, microseconds per call; goal: within 2%% of by hand (and no more "
                "than the build of d330dee's, timed beside it)\n",
                kRounds);
    std::printf("%-9s %9s %9s %9s %9s %10s %9s %10s %10s %11s %10s\n", "frame", "swap", "read", "widen", "blit",
                "parts", "overhead", "overhead%", "of it: DC", "by hand", "vs by hand");
    bool clean = true;
    for (const Size& size : kSizes) {
        clean = measure(glide, size) && clean;
    }
    std::printf("\nwindowed grBufferSwap scaling a 640x480 frame into a larger client, against a 1:1 frame of the "
                "picture's size and by hand, on a %s\n",
                on);
    std::printf("median of %d interleaved rounds, microseconds per call; goal: raw at 16 bits at most 0.65x (into "
                "1280x960) and 0.75x (into 1000x750) the build before's swap, at 32 bits no slower than it, timed "
                "beside it\n",
                kRounds);
    std::printf("%-21s %-6s %12s %9s %12s %9s %11s %9s %10s %11s\n", "frame into client", "board", "scaled swap",
                "read", "conversion", "1:1 blit", "parts", "swap/parts", "by hand", "vs by hand");
    for (const ScaledSize& size : kScaledSizes) {
        for (bool gamma : {false, true}) {
            clean = measureScaled(glide, size, gamma) && clean;
        }
    }
    std::printf("\na frame doubled into a client beside a frame of the client's size 1:1 in it, raw, on a %s\n", on);
    std::printf("median of %d interleaved rounds, microseconds per call; goal: on a 16-bit desktop the doubled "
                "frame at most 0.6x the 1:1 one\n",
                kRounds);
    std::printf("%-31s %11s %14s %9s\n", "frame", "swap", "1000x750 1:1", "ratio");
    clean = measureDoubledFrame(glide) && clean;
    std::printf("\nthe held frame painted again by a Windows paint, beside a swap of it and the blit alone, on a "
                "%s\n",
                on);
    std::printf("median of %d interleaved rounds, microseconds per call; goal: ours in the repaint no more than the "
                "blit (1:1 of the picture)\n",
                kRounds);
    std::printf("%-21s %9s %9s %11s %11s %9s %11s %9s %10s\n", "frame into client", "swap", "repaint",
                "bare paint", "ours in it", "blit", "after paint", "ours/blit", "ours/after");
    for (const RepaintSize& size : kRepaintSizes) {
        clean = measureRepaint(glide, size) && clean;
    }
    std::printf("\nwindowed grBufferSwap through the board's gamma (1.7) against the raw swap, on a %s\n", on);
    std::printf("median of %d interleaved rounds, microseconds per call; goal: at 24/32 bits raw no slower than "
                "gamma, at 16 gamma at most 1.2x raw\n",
                kRounds);
    std::printf("%-24s %11s %11s %9s\n", "frame into client", "raw swap", "gamma swap", "gamma/raw");
    for (const GammaSize& size : kGammaSizes) {
        clean = measureGamma(glide, size) && clean;
    }
    std::printf("\nthe display looked at every frame: a swap in a child window, which hears no display change, "
                "beside one in a top-level window, on a %s\n",
                on);
    std::printf("median of %d interleaved rounds, microseconds per call; goal: the look at most a few "
                "microseconds a frame\n",
                kRounds);
    std::printf("%-9s %14s %14s %12s\n", "frame", "top-level", "child", "the look");
    clean = measureDisplayLook(glide) && clean;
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
    std::printf("\na frame of a game that locks the front buffer once a frame, beside the plain swap, on a %s\n", on);
    std::printf("whole frames the runtime read and wrote a frame (the stand-in's log), median of %d interleaved "
                "rounds, microseconds a frame\n",
                kRounds);
    std::printf("%-9s %-14s %12s %12s %12s %9s\n", "frame", "frame", "reads", "writes", "us/frame", "vs swap");
    for (const Size& size : kSizes) {
        clean = measureFrontBufferLock(glide, size) && clean;
    }
    unloadGlideUnderTest(&glide);
    return clean ? 0 : 1;
}
