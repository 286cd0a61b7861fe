#include "board.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "board_codes.h"
#include "board_output_window.h"
#include "entry_table.h"
#include "rasterizer.h"
#include "standin_control.h"
#include "window_subclass.h"
#include "write_order.h"

namespace {

struct Board {
    bool open;
    int width;
    int height;
    std::uint16_t* buffers[2];
    std::uint32_t drawBuffer;
    std::uint32_t origin;
    // What tests scripted.
    int scriptedWidth;
    int scriptedHeight;
    std::uint32_t openResult;
    int boundsViolations;
    bool boardScripted;
    std::uint32_t boardType;
    std::uint32_t fbiRevision;
    bool readFails;
    // Region writes and write locks that reached a buffer.
    int lfbWrites;
    // The colour order region writes go through.
    WriteOrder writeOrder;
};

Board board = {false, 0, 0, {nullptr, nullptr}, kBackBuffer, 0, 0, 0, 1, 0, false, 0, 0, false, 0, {}};

// grSstQueryHardware(configuration): the board count, then four boards of
// nine words (type, frame-buffer MB, fbiRev, texel units, SLI, texel units'
// revision and MB).
constexpr int kConfigurationWords = 37;

std::uint32_t queryHardware(const std::uint32_t* words)
{
    // An address arrives as one 32-bit word, so this works only in a 32-bit process.
    auto* configuration = reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(words[0]));
    if (!board.boardScripted || configuration == nullptr) {
        return 0;
    }
    // Clears all 148 bytes, so the caller's block must have room for four boards even though one
    // is reported.
    std::memset(configuration, 0, kConfigurationWords * sizeof(std::uint32_t));
    configuration[0] = 1;
    configuration[1] = board.boardType;
    configuration[2] = 4;
    configuration[3] = board.fbiRevision;
    configuration[4] = 1;
    return 1;
}

struct Resolution {
    int width;
    int height;
};

// Glide 2.x GrScreenResolution_t codes 0..15.
constexpr Resolution kResolutions[] = {
    {320, 200}, {320, 240}, {400, 256}, {512, 384},  {640, 200},   {640, 350},   {640, 400}, {640, 480},
    {800, 600}, {960, 720}, {856, 480}, {512, 256}, {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300},
};

// May be called on a closed board, because free accepts null. The reference in the loop lets the
// stored pointers be cleared, so a second call frees nothing twice.
void freeBuffers()
{
    for (std::uint16_t*& buffer : board.buffers) {
        std::free(buffer);
        buffer = nullptr;
    }
    board.open = false;
}

std::uint32_t openScreen(const std::uint32_t* words)
{
    if (board.openResult == 0) {
        return 0;
    }
    int width = board.scriptedWidth;
    int height = board.scriptedHeight;
    if (width <= 0 || height <= 0) {
        if (!resolutionSize(words[1], &width, &height)) {
            return 0;
        }
    }
    freeBuffers();
    std::size_t bytes = static_cast<std::size_t>(width) * height * sizeof(std::uint16_t);
    for (std::uint16_t*& buffer : board.buffers) {
        buffer = static_cast<std::uint16_t*>(std::calloc(1, bytes));
    }
    board.width = width;
    board.height = height;
    board.drawBuffer = kBackBuffer;
    board.origin = words[4];
    board.writeOrder = writeOrderAtOpen(words[3]);
    board.open = true;
    return board.openResult;
}

// The region [x, x + width) x [y, y + height) lies on the board's screen.
bool onScreen(int x, int y, int width, int height)
{
    // Subtracting avoids the overflow that x + width could cause. On a screen 640 wide, 40 pixels
    // fit at x = 600 but not at x = 601.
    return x >= 0 && y >= 0 && width <= board.width - x && height <= board.height - y;
}

// True when [start, start + length) lies in one committed region.
bool isCommittedMemory(const void* start, std::size_t length)
{
    // VirtualQuery describes a run of pages with the same attributes, so a range that crosses into
    // pages with another protection is refused even if those are committed too.
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(start, &info, sizeof info) == 0 || info.State != MEM_COMMIT) {
        return false;
    }
    auto regionEnd = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    return static_cast<const char*>(start) + length <= regionEnd;
}

// grLfbReadRegion(buffer, x, y, width, height, stride, destination)
std::uint32_t readRegion(const std::uint32_t* words)
{
    std::uint32_t buffer = words[0];
    int x = static_cast<int>(words[1]);
    int y = static_cast<int>(words[2]);
    int width = static_cast<int>(words[3]);
    int height = static_cast<int>(words[4]);
    int stride = static_cast<int>(words[5]);
    auto* destination = reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(words[6]));
    // A closed screen or a bad argument is refused without being counted. Only a region off the
    // screen or a destination outside committed memory adds to boundsViolations.
    if (!board.open || buffer > kBackBuffer || width <= 0 || height <= 0 || board.readFails) {
        return 0;
    }
    if (!onScreen(x, y, width, height)) {
        ++board.boundsViolations;
        return 0;
    }
    // The last row needs just its pixels, not a full stride: 2 pixels by 3 rows with a stride of
    // 10 touch 2 * 10 + 4 = 24 bytes, not 30.
    std::size_t span = static_cast<std::size_t>(height - 1) * stride + static_cast<std::size_t>(width) * 2;
    if (!isCommittedMemory(destination, span)) {
        ++board.boundsViolations;
        return 0;
    }
    const std::uint16_t* source = board.buffers[buffer];
    for (int row = 0; row < height; ++row) {
        // The destination advances in bytes, by the caller's stride, while the source advances in
        // pixels, by the width of the screen.
        std::memcpy(destination + static_cast<std::size_t>(row) * stride,
                    source + static_cast<std::size_t>(y + row) * board.width + x,
                    static_cast<std::size_t>(width) * 2);
    }
    return 1;
}

// grLfbWriteRegion(buffer, x, y, source format, width, height, stride, source): 5:6:5 pixels
// only, through the colour order in force.
std::uint32_t writeRegion(const std::uint32_t* words)
{
    std::uint32_t buffer = words[0];
    int x = static_cast<int>(words[1]);
    int y = static_cast<int>(words[2]);
    int width = static_cast<int>(words[4]);
    int height = static_cast<int>(words[5]);
    int stride = static_cast<int>(words[6]);
    const auto* source = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(words[7]));
    if (!board.open || buffer > kBackBuffer || words[3] != kSourceFormat565 || width <= 0 || height <= 0 ||
        source == nullptr) {
        return 0;
    }
    if (!onScreen(x, y, width, height)) {
        ++board.boundsViolations;
        return 0;
    }
    std::uint16_t* target = board.buffers[buffer];
    for (int row = 0; row < height; ++row) {
        writeRowInOrder(board.writeOrder, source + static_cast<std::size_t>(row) * stride,
                        target + static_cast<std::size_t>(y + row) * board.width + x, width);
    }
    ++board.lfbWrites;
    return 1;
}

// The lock's information: its size, the buffer's address, its stride in
// bytes, the write mode and the origin, one word each.
constexpr int kLockInformationWords = 5;

// grLfbLock(type, buffer, write mode, origin, pixel pipeline, information):
// the buffer's own memory, 5:6:5 and top row first, whatever was asked.
std::uint32_t lockBuffer(const std::uint32_t* words)
{
    std::uint32_t buffer = words[1];
    auto* information = reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(words[5]));
    // The write mode matters for write locks only; a read lock passes with any value.
    bool writeModeTaken = words[2] == kWriteMode565 || words[2] == kWriteModeAny;
    if (!board.open || buffer > kBackBuffer || information == nullptr ||
        information[0] < kLockInformationWords * sizeof(std::uint32_t) ||
        (isWriteLock(words[0]) && !writeModeTaken)) {
        return 0;
    }
    // The caller gets the live buffer and not a copy. After a swap the same address belongs to the
    // other of the two buffers.
    information[1] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(board.buffers[buffer]));
    information[2] = static_cast<std::uint32_t>(board.width) * 2;
    information[3] = kWriteMode565;
    information[4] = kOriginUpperLeft;
    if (isWriteLock(words[0])) {
        ++board.lfbWrites;
    }
    return 1;
}

// The pixels are null while the screen is closed or when grRenderBuffer named a buffer that does
// not exist; both callers then draw nothing.
FrameBuffer drawTarget()
{
    std::uint16_t* pixels = board.drawBuffer <= kBackBuffer ? board.buffers[board.drawBuffer] : nullptr;
    return FrameBuffer{pixels, board.width, board.height, board.width};
}

// grBufferClear(colour, alpha, depth): only the colour buffer is kept.
void clearBuffer(const std::uint32_t* words)
{
    FrameBuffer target = drawTarget();
    if (target.pixels != nullptr) {
        clearFrame(target, words[0]);
    }
}

// grDrawTriangle(a, b, c): three vertex addresses in the application's memory.
void drawTriangle(const std::uint32_t* words)
{
    FrameBuffer target = drawTarget();
    if (target.pixels == nullptr) {
        return;
    }
    // All three corners are gathered before drawing, so one null vertex drops the whole triangle.
    GlideVertex corners[3];
    for (int i = 0; i < 3; ++i) {
        const auto* vertex = reinterpret_cast<const GlideVertex*>(static_cast<std::uintptr_t>(words[i]));
        if (vertex == nullptr) {
            return;
        }
        // The buffers keep the top row first, so vertices given from a lower-left origin are
        // flipped by the height of the screen.
        corners[i] = board.origin == kOriginLowerLeft ? flipToUpperLeftOrigin(*vertex, board.height) : *vertex;
    }
    drawGouraudTriangle(target, corners[0], corners[1], corners[2]);
}

// The board shows the finished back buffer on its own monitor.
void swapBuffers()
{
    if (!board.open) {
        return;
    }
    // Only the pointers change places. The new back buffer therefore still holds the older frame
    // until the application clears it or draws over it.
    std::uint16_t* finished = board.buffers[kBackBuffer];
    board.buffers[kBackBuffer] = board.buffers[kFrontBuffer];
    board.buffers[kFrontBuffer] = finished;
    showBoardFrame(finished, board.width, board.height);
}

}  // namespace

bool resolutionSize(std::uint32_t resolution, int* width, int* height)
{
    // The code is unsigned, so this one comparison covers every bad value. On false, width and
    // height are left untouched.
    if (resolution >= sizeof kResolutions / sizeof kResolutions[0]) {
        return false;
    }
    *width = kResolutions[resolution].width;
    *height = kResolutions[resolution].height;
    return true;
}

void resetBoard()
{
    unchainFromWindow();
    standinSetChainsWindow(0);
    destroyBoardOutput();
    freeBuffers();
    board.width = 0;
    board.height = 0;
    board.drawBuffer = kBackBuffer;
    board.origin = 0;
    board.scriptedWidth = 0;
    board.scriptedHeight = 0;
    board.openResult = 1;
    board.boundsViolations = 0;
    board.boardScripted = false;
    board.readFails = false;
    board.lfbWrites = 0;
    board.writeOrder = writeOrderAtOpen(kColourFormatArgb);
}

void releaseBoardMemory()
{
    freeBuffers();
}

std::uint32_t boardAnswer(int index, const std::uint32_t* words)
{
    switch (index) {
    case EntryIndex::grSstWinOpen: {
        std::uint32_t opened = openScreen(words);
        if (opened != 0) {
            chainIntoWindowAtOpen(words[0]);
        }
        return opened;
    }
    case EntryIndex::grSstWinClose:
        unchainFromWindow();
        destroyBoardOutput();
        freeBuffers();
        return 0;
    case EntryIndex::grGlideShutdown:
        unchainFromWindow();
        return 0;
    case EntryIndex::grSstControl:
        if (words[0] == kControlDeactivate) {
            hideBoardOutput();
        }
        return 1;
    case EntryIndex::grSstOrigin:
        board.origin = words[0];
        return 0;
    case EntryIndex::grBufferClear:
        clearBuffer(words);
        return 0;
    case EntryIndex::grDrawTriangle:
        drawTriangle(words);
        return 0;
    case EntryIndex::grBufferSwap:
        swapBuffers();
        return 0;
    case EntryIndex::grSstScreenWidth:
        return static_cast<std::uint32_t>(board.width);
    case EntryIndex::grSstScreenHeight:
        return static_cast<std::uint32_t>(board.height);
    case EntryIndex::grRenderBuffer:
        board.drawBuffer = words[0];
        return 0;
    case EntryIndex::grLfbReadRegion:
        return readRegion(words);
    case EntryIndex::grLfbWriteRegion:
        return writeRegion(words);
    case EntryIndex::grLfbLock:
        return lockBuffer(words);
    case EntryIndex::grLfbWriteColorFormat:
        board.writeOrder.format = words[0];
        return 0;
    case EntryIndex::grLfbWriteColorSwizzle:
        board.writeOrder.swizzleBytes = words[0] != 0;
        board.writeOrder.swapWords = words[1] != 0;
        return 0;
    case EntryIndex::grLfbUnlock:
        return board.open && words[1] <= kBackBuffer ? 1 : 0;
    case EntryIndex::grSstQueryHardware:
        return queryHardware(words);
    default:
        return 0;
    }
}

extern "C" {

// Takes effect at the next open. A zero or negative side hands the choice back to the resolution
// code.
void standinSetScreenSize(int width, int height)
{
    board.scriptedWidth = width;
    board.scriptedHeight = height;
}

void standinSetOpenResult(std::uint32_t result)
{
    board.openResult = result;
}

// The pointer lasts until the screen is closed or opened again. A swap changes which memory an
// index names, so ask again after each one.
std::uint16_t* standinBuffer(int buffer)
{
    if (!board.open || buffer < 0 || buffer > 1) {
        return nullptr;
    }
    return board.buffers[buffer];
}

int standinBoardWidth()
{
    return board.width;
}

int standinBoardHeight()
{
    return board.height;
}

void standinSetBoard(std::uint32_t type, std::uint32_t fbiRevision)
{
    board.boardScripted = true;
    board.boardType = type;
    board.fbiRevision = fbiRevision;
}

void standinSetReadFails(int fails)
{
    board.readFails = fails != 0;
}

int standinBoundsViolations()
{
    return board.boundsViolations;
}

int standinLfbWrites()
{
    return board.lfbWrites;
}

}  // extern "C"
