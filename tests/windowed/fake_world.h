#pragma once
// The fake GDI/USER platform and the fake Glide runtime that the windowed
// unit tests put behind gdiPlatform, windowPlatform and driverBinding.table.
// Both write into one call log, so tests can check the order across the two.

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "window_surface.h"

struct FakeCall {
    std::string name;  // Windows name, or the Glide function name for the runtime
    std::vector<std::uintptr_t> arguments;
};

// Pixel memory a fake CreateDIBSection handed out, live until its DeleteObject.
struct FakeDibMemory {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size;
};

// What a window DC has selected; a fresh DC holds the stock palette and the
// default stretch mode.
struct FakeDcState {
    std::uintptr_t palette;
    int stretchMode;
};

struct FakeWorld {
    std::vector<FakeCall> calls;

    // Scripted platform answers.
    std::vector<HWND> liveWindows;  // what IsWindow accepts
    RECT windowRect;
    RECT clientRect;
    bool windowRectFails;  // fails without writing the rectangle
    bool clientRectFails;
    bool dibFails;
    bool memoryDCFails;      // CreateCompatibleDC gives null
    bool bitmapSelectFails;  // SelectObject of a bitmap into a DC gives null
    // A window of an own-DC class: GetDC hands out the one DC it keeps, whose
    // selections outlive ReleaseDC, and which is neither made nor given back.
    bool ownDC;

    // Handles handed out through the seam and not yet given back. Every
    // creation (memory DC, DIB section, palette, window or screen DC) adds
    // one; every deletion or release must remove a live one of its own kind.
    std::uintptr_t nextHandle;
    std::map<std::uintptr_t, char> liveObjects;  // 'M' memory DC, 'B' bitmap, 'P' palette, 'W' window DC
    int creations;
    int deletions;
    int strayDeletions;  // deletions of a handle that was not live, or of the wrong kind
    // As GDI does, a bitmap still selected into a memory DC is not deleted:
    // the DeleteObject fails and the bitmap stays live.
    int refusedDeletions;
    std::map<std::uintptr_t, std::uintptr_t> memoryDCBitmap;  // what each live memory DC holds
    std::map<std::uintptr_t, FakeDibMemory> dibMemory;
    std::map<std::uintptr_t, FakeDcState> dcState;  // every DC GetDC handed out

    // What the latest CreateDIBSection was handed.
    SurfaceBitmapInfo lastBitmapInfo;

    // The display the window's DC reports.
    int bitsPerPixel;
    bool paletteDevice;
    // The picture's tick count, in milliseconds: moved only by a test.
    DWORD tickCount;
    // The screen's gamma ramp; GetDeviceGammaRamp fails when rampFails.
    std::vector<WORD> screenRamp;
    bool rampFails;

    // Scripted runtime answers.
    std::uint32_t openResult;
    std::uint32_t screenWidth;
    std::uint32_t screenHeight;
    std::uint32_t controlResult;
    // Reads that reached outside the board's screen or outside live pixel memory.
    int readViolations;
    // grLfbReadRegion fails, writing nothing, as a lock that fails does.
    bool readFails;
    // grSstQueryHardware's answer and the array it fills in.
    std::uint32_t queryResult;
    std::vector<std::uint32_t> queryWords;
    // A runtime that sets the screen's ramp at the open and at every gamma value.
    bool runtimeSetsScreenRamp;
    // Each grGammaCorrectionValue word as the runtime received it.
    std::vector<std::uint32_t> gammaWords;

    // Window procedures, as GWL_WNDPROC words; a window without one refuses
    // SetWindowLong. Unicode windows are set and called through the W forms.
    std::map<HWND, LONG> procedures;
    // Windows whose procedure can be read but no longer set.
    std::vector<HWND> refusingWindows;
    std::map<HWND, LONG> styles;
    std::vector<HWND> unicodeWindows;
    DWORD windowThread;  // the thread every window belongs to
    // Our module's path as GetModuleFileNameA gives it, and the modules
    // loaded by path through the seam.
    std::string ownModulePath;
    std::vector<std::string> loadedPaths;
    // The procedure page recorded for later loads of the test's process.
    void* recordedPage;
    // Gamma tables made, counted through windowed/'s seam.
    int gammaTableBuilds;

    // Called with each call's name once it is logged, for a test that holds
    // one thread inside a call while another runs.
    void (*atCall)(const char* name);
    // Called before the surface's guard is entered (the real critical
    // section, which the fake passes on to).
    void (*atGuardEntry)();
    // GetDC gives null, as Windows 9x does with its five common DCs out.
    bool getDCFails;
    // Deletions of a memory DC or bitmap while a window DC was out, as when
    // the surface is freed under a blit.
    int deletionsUnderAPresent;
};

constexpr DWORD kFakeCurrentThread = 0x77;

extern FakeWorld fake;

constexpr std::uintptr_t kStockBitmap = 0xB0;   // what a fresh memory DC holds
constexpr std::uintptr_t kStockPalette = 0xC0;  // what a fresh DC holds
constexpr int kDefaultStretchMode = BLACKONWHITE;
constexpr std::uintptr_t kOwnDC = 0xD0;

// The back buffer's content at (x, y): every row differs from every other
// row and every column from every other column.
std::uint16_t boardPixel(int x, int y);

// The result array of a hardware query that found one board of this type
// and fbiRev.
std::vector<std::uint32_t> oneBoardQuery(std::uint32_t type, std::uint32_t fbiRevision);

// Resets the world, then points both platforms, the driver table and the
// gamma table builder at the fakes.
void installFakes();
// Puts the real platform and the previous driver table back.
void removeFakes();

std::vector<std::string> callNames();
std::vector<FakeCall> callsNamed(const std::string& name);
int countCalls(const std::string& name);

template <typename T>
std::uintptr_t word(T value)
{
    return (std::uintptr_t)(value);
}
