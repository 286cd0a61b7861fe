// The runtime entries the windowed output calls itself, as stdcall fakes
// that log with the entry's own name and answer what the test scripted.

#include "fake_runtime.h"

#include <cstring>

#include "driver_binding.h"
#include "fake_world.h"
#include "window_state.h"

namespace {

// The call is appended before atCall runs, so the hook finds it as the last entry of fake.calls.
// The hook runs on the calling thread, and the fake goes on only when it returns, which lets a
// test hold a thread inside the call.
void log(int index, std::vector<std::uintptr_t> arguments)
{
    // The name is looked up with the same index that installFakeRuntime() uses for the slot, so
    // the logged name and the table position stay in step.
    fake.calls.push_back(FakeCall{kEntryList[index].functionName, std::move(arguments)});
    if (fake.atCall != nullptr) {
        fake.atCall(kEntryList[index].functionName);
    }
}

// The way a runtime that renders through OpenGL shows a gamma: on the
// screen's ramp.
void setScreenRamp()
{
    if (fake.runtimeSetsScreenRamp) {
        // Flipping bit 8 changes each level whatever it was: 0x0101 becomes 0x0001. A second
        // setting flips it back, so after an even number of settings the ramp equals the one it
        // started from.
        for (WORD& level : fake.screenRamp) {
            level = static_cast<WORD>(level ^ 0x0100);
        }
    }
}

std::uint32_t __stdcall fakeWinOpen(std::uint32_t window, std::uint32_t resolution, std::uint32_t refresh,
                                    std::uint32_t colourFormat, std::uint32_t origin, std::uint32_t colourBuffers,
                                    std::uint32_t auxiliaryBuffers)
{
    log(EntryIndex::grSstWinOpen, {window, resolution, refresh, colourFormat, origin, colourBuffers, auxiliaryBuffers});
    // An open scripted to fail leaves the screen's ramp as it was.
    if (fake.openResult != 0) {
        setScreenRamp();
    }
    return fake.openResult;
}

std::uint32_t __stdcall fakeScreenWidth()
{
    log(EntryIndex::grSstScreenWidth, {});
    return fake.screenWidth;
}

std::uint32_t __stdcall fakeScreenHeight()
{
    log(EntryIndex::grSstScreenHeight, {});
    return fake.screenHeight;
}

std::uint32_t __stdcall fakeControl(std::uint32_t code)
{
    log(EntryIndex::grSstControl, {code});
    return fake.controlResult;
}

void __stdcall fakeRenderBuffer(std::uint32_t buffer)
{
    log(EntryIndex::grRenderBuffer, {buffer});
}

void __stdcall fakeWinClose()
{
    log(EntryIndex::grSstWinClose, {});
}

void __stdcall fakeGlideShutdown()
{
    log(EntryIndex::grGlideShutdown, {});
}

void __stdcall fakeBufferSwap(std::uint32_t interval)
{
    log(EntryIndex::grBufferSwap, {interval});
}

void __stdcall fakeGammaCorrectionValue(std::uint32_t valueBits)
{
    log(EntryIndex::grGammaCorrectionValue, {valueBits});
    // The word is kept bit for bit, so tests can compare what arrived without a conversion in
    // between.
    fake.gammaWords.push_back(valueBits);
    setScreenRamp();
}

std::uint32_t __stdcall fakeQueryHardware(void* configuration)
{
    log(EntryIndex::grSstQueryHardware, {word(configuration)});
    // All of queryWords is copied, so the caller's array must hold at least that many words: 148
    // bytes for the 37 words of oneBoardQuery(). With a result of 0 the array stays untouched.
    if (fake.queryResult != 0 && configuration != nullptr) {
        std::memcpy(configuration, fake.queryWords.data(), fake.queryWords.size() * sizeof(std::uint32_t));
    }
    return fake.queryResult;
}

void __stdcall fakeSelect(std::uint32_t board)
{
    log(EntryIndex::grSstSelect, {board});
}

bool insideLivePixelMemory(const unsigned char* start, std::size_t length)
{
    // A 32-bit picture's frame is read into the surface's own 16-bit buffer.
    const WindowSurface* surface = windowState.surface;
    if (surface != nullptr && surface->truecolour() && surface->pixels() != nullptr) {
        const auto* base = reinterpret_cast<const unsigned char*>(surface->pixels());
        std::size_t size = static_cast<std::size_t>(surface->rowStride()) *
                           (surface->rectangle().bottom - surface->rectangle().top);
        // The end may equal base + size, so a read that fills the buffer exactly is accepted and
        // one byte more is not.
        if (start >= base && start + length <= base + size) {
            return true;
        }
    }
    for (const auto& entry : fake.dibMemory) {
        const unsigned char* base = entry.second.bytes.get();
        if (start >= base && start + length <= base + entry.second.size) {
            return true;
        }
    }
    return false;
}

// Copies from a board whose back buffer holds boardPixel(), and refuses, as
// a violation, any read outside the screen or outside live pixel memory.
std::uint32_t __stdcall fakeReadRegion(std::uint32_t buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t stride, void* destination)
{
    log(EntryIndex::grLfbReadRegion, {buffer, x, y, width, height, stride, word(destination)});
    auto* bytes = static_cast<unsigned char*>(destination);
    auto top = static_cast<std::int32_t>(y);
    auto rows = static_cast<std::int32_t>(height);
    auto columns = static_cast<std::int32_t>(width);
    // The comparisons are signed on purpose: a negative row passed as an unsigned y turns back
    // into a negative top and fails here, where unsigned it would be a huge row number. Reads must
    // also start at column 0.
    bool onScreen = x == 0 && top >= 0 && columns > 0 && rows > 0 && columns <= static_cast<std::int32_t>(fake.screenWidth) &&
                    top + rows <= static_cast<std::int32_t>(fake.screenHeight);
    // The last row counts with its pixels alone, not its padding: 637 x 400 at stride 1280 spans
    // 399 * 1280 + 1274 = 511994 bytes. For a height of 0 the sum wraps, but onScreen is already
    // false then and the span is not used.
    std::size_t span = static_cast<std::size_t>(rows - 1) * stride + static_cast<std::size_t>(columns) * 2;
    // This comes before readFails, so a region out of bounds is counted even in a test whose reads
    // are scripted to fail.
    if (!onScreen || !insideLivePixelMemory(bytes, span)) {
        ++fake.readViolations;
        return 0;
    }
    if (fake.readFails) {
        return 0;
    }
    for (std::int32_t row = 0; row < rows; ++row) {
        // Rows are stepped by the stride in bytes, so padding pixels past the width keep what they
        // held.
        auto* line = reinterpret_cast<std::uint16_t*>(bytes + static_cast<std::size_t>(row) * stride);
        for (std::int32_t column = 0; column < columns; ++column) {
            line[column] = boardPixel(column, top + row);
        }
    }
    return 1;
}

}  // namespace

void installFakeRuntime()
{
    // The wipe takes the real entries too, so installFakes() copies the table before it calls
    // this.
    std::memset(driverBinding.table, 0, sizeof driverBinding.table);
    driverBinding.table[EntryIndex::grSstWinOpen] = reinterpret_cast<void*>(fakeWinOpen);
    driverBinding.table[EntryIndex::grSstScreenWidth] = reinterpret_cast<void*>(fakeScreenWidth);
    driverBinding.table[EntryIndex::grSstScreenHeight] = reinterpret_cast<void*>(fakeScreenHeight);
    driverBinding.table[EntryIndex::grSstControl] = reinterpret_cast<void*>(fakeControl);
    driverBinding.table[EntryIndex::grRenderBuffer] = reinterpret_cast<void*>(fakeRenderBuffer);
    driverBinding.table[EntryIndex::grSstWinClose] = reinterpret_cast<void*>(fakeWinClose);
    driverBinding.table[EntryIndex::grGlideShutdown] = reinterpret_cast<void*>(fakeGlideShutdown);
    driverBinding.table[EntryIndex::grBufferSwap] = reinterpret_cast<void*>(fakeBufferSwap);
    driverBinding.table[EntryIndex::grLfbReadRegion] = reinterpret_cast<void*>(fakeReadRegion);
    driverBinding.table[EntryIndex::grGammaCorrectionValue] = reinterpret_cast<void*>(fakeGammaCorrectionValue);
    driverBinding.table[EntryIndex::grSstQueryHardware] = reinterpret_cast<void*>(fakeQueryHardware);
    driverBinding.table[EntryIndex::grSstSelect] = reinterpret_cast<void*>(fakeSelect);
}
