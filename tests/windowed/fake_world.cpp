#include "fake_world.h"

#include <cstring>

#include "driver_binding.h"
#include "fake_clock.h"
#include "fake_platform.h"
#include "fake_runtime.h"
#include "gdi_platform.h"
#include "window_gamma.h"
#include "window_platform.h"

FakeWorld fake;

namespace {

GdiPlatform savedGdiPlatform;
WindowPlatform savedWindowPlatform;
DriverTable savedTable;
GammaTableBuilder savedBuilder;

// Counts the build and hands on to the real builder, so tests see genuine tables along with the
// number of times they were made.
void countedGammaTables(const GammaCurve (&curves)[kChannels], GammaTables* tables)
{
    ++fake.gammaTableBuilds;
    buildGammaTables(curves, tables);
}

}  // namespace

std::uint16_t boardPixel(int x, int y)
{
    // Low six bits of the column, low six of the row, and the high parts
    // mixed into the top four: two pixels of one row (or one column) never match.
    return static_cast<std::uint16_t>((x & 0x3F) | ((y & 0x3F) << 6) | ((((x >> 6) ^ (y >> 6)) & 0xF) << 12));
}

std::vector<std::uint32_t> oneBoardQuery(std::uint32_t type, std::uint32_t fbiRevision)
{
    std::vector<std::uint32_t> words(37, 0);
    words[0] = 1;
    words[1] = type;
    words[2] = 4;  // MB of frame buffer
    words[3] = fbiRevision;
    words[4] = 1;  // texel units
    return words;
}

void installFakes()
{
    fake.calls.clear();
    fake.liveWindows.clear();
    fake.windowRect = RECT{};
    fake.clientRect = RECT{};
    fake.windowRectFails = false;
    fake.clientRectFails = false;
    fake.dibFails = false;
    fake.memoryDCFails = false;
    fake.bitmapSelectFails = false;
    fake.ownDC = false;
    fake.nextHandle = 0x10000;
    fake.liveObjects.clear();
    fake.creations = 0;
    fake.deletions = 0;
    fake.strayDeletions = 0;
    fake.refusedDeletions = 0;
    fake.memoryDCBitmap.clear();
    fake.dibMemory.clear();
    fake.dcState.clear();
    fake.dcState[kOwnDC] = FakeDcState{kStockPalette, kDefaultStretchMode};
    std::memset(&fake.lastBitmapInfo, 0, sizeof fake.lastBitmapInfo);
    fake.openResult = 1;
    fake.screenWidth = 640;
    fake.screenHeight = 480;
    fake.controlResult = 0x55;
    fake.readViolations = 0;
    fake.readFails = false;
    fake.bitsPerPixel = 24;
    fake.paletteDevice = false;
    fake.tickCount = 0xFFFFF000;  // a wrap of the count within a test's reach
    fake.screenRamp.assign(768, 0);
    for (int i = 0; i < 768; ++i) {
        fake.screenRamp[i] = static_cast<WORD>((i % 256) * 257);
    }
    fake.rampFails = false;
    fake.procedures.clear();
    fake.refusingWindows.clear();
    fake.styles.clear();
    fake.unicodeWindows.clear();
    fake.windowThread = kFakeCurrentThread;
    fake.ownModulePath = "C:\\Games\\Glide Game\\glide2x.dll";
    fake.loadedPaths.clear();
    fake.recordedPage = nullptr;
    fake.queryResult = 0;
    fake.queryWords.clear();
    fake.runtimeSetsScreenRamp = false;
    fake.gammaWords.clear();
    fake.gammaTableBuilds = 0;
    fake.atCall = nullptr;
    fake.atGuardEntry = nullptr;
    fake.getDCFails = false;
    fake.deletionsUnderAPresent = 0;

    savedGdiPlatform = gdiPlatform;
    gdiPlatform = kFakeGdiPlatform;
    savedWindowPlatform = windowPlatform;
    windowPlatform = kFakeWindowPlatform;
    std::memcpy(savedTable, driverBinding.table, sizeof savedTable);
    installFakeRuntime();
    installFakeClock();
    savedBuilder = gammaTableBuilder;
    gammaTableBuilder = countedGammaTables;
}

void removeFakes()
{
    removeFakeClock();
    gammaTableBuilder = savedBuilder;
    gdiPlatform = savedGdiPlatform;
    windowPlatform = savedWindowPlatform;
    std::memcpy(driverBinding.table, savedTable, sizeof savedTable);
}

std::vector<std::string> callNames()
{
    std::vector<std::string> names;
    for (const FakeCall& call : fake.calls) {
        names.push_back(call.name);
    }
    return names;
}

// Returns copies, so a result stays usable after the test clears fake.calls.
std::vector<FakeCall> callsNamed(const std::string& name)
{
    std::vector<FakeCall> found;
    for (const FakeCall& call : fake.calls) {
        if (call.name == name) {
            found.push_back(call);
        }
    }
    return found;
}

int countCalls(const std::string& name)
{
    return static_cast<int>(callsNamed(name).size());
}
