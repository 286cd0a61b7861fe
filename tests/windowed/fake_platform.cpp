// Fake USER and GDI calls: they log, hand out distinct handles and keep the
// books on what was made and given back.

#include <algorithm>
#include <cstring>

#include "fake_platform.h"
#include "fake_world.h"

namespace {

// Records the call first and runs the hook second, so a test's atCall finds the current call at
// the end of the list. Fakes that log on entry run the hook before they do their work, so the hook
// can still change the outcome; those that log a new handle run it once the handle exists.
void log(const char* name, std::vector<std::uintptr_t> arguments)
{
    fake.calls.push_back(FakeCall{name, std::move(arguments)});
    if (fake.atCall != nullptr) {
        fake.atCall(name);
    }
}

// Registers a live object under a new handle, 0x10 above the last, so a handle given back is not
// handed out again by this function. The kind is 'W' for a window or screen DC, 'M' for a memory
// DC, 'B' for a bitmap and 'P' for a palette; give() checks it against the call that returns the
// object.
std::uintptr_t make(char kind)
{
    std::uintptr_t handle = fake.nextHandle;
    fake.nextHandle += 0x10;
    fake.liveObjects[handle] = kind;
    ++fake.creations;
    return handle;
}

BOOL give(std::uintptr_t handle, const char* kinds)
{
    // GDI takes a null handle as nothing to give back.
    if (handle == 0) {
        return FALSE;
    }
    ++fake.deletions;
    auto found = fake.liveObjects.find(handle);
    if (found != fake.liveObjects.end() && (found->second == 'M' || found->second == 'B')) {
        for (const auto& object : fake.liveObjects) {
            fake.deletionsUnderAPresent += object.second == 'W' ? 1 : 0;
        }
    }
    if (found == fake.liveObjects.end() || std::strchr(kinds, found->second) == nullptr) {
        ++fake.strayDeletions;
        return FALSE;
    }
    if (found->second == 'B') {
        for (const auto& held : fake.memoryDCBitmap) {
            if (held.second == handle) {
                ++fake.refusedDeletions;
                return FALSE;
            }
        }
    }
    // A memory DC's bitmap stays, deselected, when the DC goes.
    fake.memoryDCBitmap.erase(handle);
    fake.liveObjects.erase(found);
    fake.dibMemory.erase(handle);
    return TRUE;
}

BOOL WINAPI fakeIsWindow(HWND window)
{
    log("IsWindow", {word(window)});
    return std::find(fake.liveWindows.begin(), fake.liveWindows.end(), window) != fake.liveWindows.end();
}

BOOL WINAPI fakeGetWindowRect(HWND window, LPRECT rectangle)
{
    log("GetWindowRect", {word(window), word(rectangle)});
    // The call is already logged by now, so a scripted failure still appears in the list. The
    // caller's rectangle is left unwritten.
    if (fake.windowRectFails) {
        return FALSE;
    }
    *rectangle = fake.windowRect;
    return TRUE;
}

BOOL WINAPI fakeGetClientRect(HWND window, LPRECT rectangle)
{
    log("GetClientRect", {word(window), word(rectangle)});
    if (fake.clientRectFails) {
        return FALSE;
    }
    *rectangle = fake.clientRect;
    return TRUE;
}

HDC WINAPI fakeGetDC(HWND window)
{
    HDC deviceContext;
    if (fake.getDCFails) {
        deviceContext = nullptr;
    } else if (fake.ownDC && window != nullptr) {
        // A window's own DC is handed out without make(), so it is neither a creation nor a live
        // object. A null window asks for the screen and gets an ordinary DC even when ownDC is
        // set.
        deviceContext = reinterpret_cast<HDC>(kOwnDC);
    } else {
        deviceContext = reinterpret_cast<HDC>(make('W'));
        // An ordinary DC starts with default selections each time, so what was set on an earlier
        // one does not carry over.
        fake.dcState[word(deviceContext)] = FakeDcState{kStockPalette, kDefaultStretchMode};
    }
    // Logged after the choice so that the entry holds the handle given out, or zero for a failure.
    log("GetDC", {word(window), word(deviceContext)});
    return deviceContext;
}

int WINAPI fakeReleaseDC(HWND window, HDC deviceContext)
{
    log("ReleaseDC", {word(window), word(deviceContext)});
    // Nothing was booked for the own DC, so nothing is given back, and any state recorded for it
    // survives until the next GetDC.
    if (word(deviceContext) == kOwnDC) {
        return TRUE;
    }
    fake.dcState.erase(word(deviceContext));
    return give(word(deviceContext), "W");
}

HDC WINAPI fakeCreateCompatibleDC(HDC deviceContext)
{
    HDC memory = fake.memoryDCFails ? nullptr : reinterpret_cast<HDC>(make('M'));
    if (memory != nullptr) {
        fake.memoryDCBitmap[word(memory)] = kStockBitmap;
    }
    log("CreateCompatibleDC", {word(deviceContext), word(memory)});
    return memory;
}

HBITMAP WINAPI fakeCreateDIBSection(HDC deviceContext, const BITMAPINFO* info, UINT usage, void** bits,
                                    HANDLE section, DWORD offset)
{
    // Copies a fixed number of bytes, so the caller's structure must be at least as large as
    // lastBitmapInfo, whatever its bit depth.
    std::memcpy(&fake.lastBitmapInfo, info, sizeof fake.lastBitmapInfo);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    HBITMAP bitmap = nullptr;
    *bits = nullptr;
    // As GDI does, an empty bitmap is refused.
    if (!fake.dibFails && header.biWidth > 0 && header.biHeight != 0) {
        bitmap = reinterpret_cast<HBITMAP>(make('B'));
        // The height may be negative for a top-down bitmap, hence the absolute value. For 640 x
        // -480 at 16 bits this is 640 * 2 * 480 = 614400 bytes.
        std::size_t size = static_cast<std::size_t>(header.biWidth) * (header.biBitCount / 8) * std::abs(header.biHeight);
        FakeDibMemory& memory = fake.dibMemory[word(bitmap)];
        // The trailing parentheses zero the pixels. The entry in dibMemory owns them until the
        // bitmap is given back.
        memory.bytes.reset(new unsigned char[size]());
        memory.size = size;
        *bits = memory.bytes.get();
    }
    log("CreateDIBSection",
        {word(deviceContext), word(info), usage, word(bits), word(section), offset, word(bitmap)});
    return bitmap;
}

HGDIOBJ WINAPI fakeSelectObject(HDC deviceContext, HGDIOBJ object)
{
    log("SelectObject", {word(deviceContext), word(object)});
    // As GDI does, nothing is selected into no DC, and no object is no selection.
    auto found = fake.liveObjects.find(word(object));
    bool bitmap = found != fake.liveObjects.end() && found->second == 'B';
    if (deviceContext == nullptr || object == nullptr || (bitmap && fake.bitmapSelectFails)) {
        return nullptr;
    }
    auto held = fake.memoryDCBitmap.find(word(deviceContext));
    if (held == fake.memoryDCBitmap.end() || !(bitmap || word(object) == kStockBitmap)) {
        return reinterpret_cast<HGDIOBJ>(kStockBitmap);
    }
    std::uintptr_t previous = held->second;
    held->second = word(object);
    return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL WINAPI fakeDeleteObject(HGDIOBJ object)
{
    log("DeleteObject", {word(object)});
    return give(word(object), "BP");
}

BOOL WINAPI fakeDeleteDC(HDC deviceContext)
{
    log("DeleteDC", {word(deviceContext)});
    // Accepts memory DCs alone, so a DC from GetDC passed here counts as a stray deletion and
    // stays live.
    return give(word(deviceContext), "M");
}

BOOL WINAPI fakeStretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                           int sourceY, int sourceWidth, int sourceHeight, DWORD rasterOperation)
{
    // Logged last: the stretch mode the destination had at the time.
    auto state = fake.dcState.find(word(destination));
    // Zero stands for a DC with no recorded state, such as a memory DC or one already released.
    int mode = state != fake.dcState.end() ? state->second.stretchMode : 0;
    log("StretchBlt", {word(destination), word(x), word(y), word(width), word(height), word(source), word(sourceX),
                       word(sourceY), word(sourceWidth), word(sourceHeight), rasterOperation, word(mode)});
    return TRUE;
}

int WINAPI fakeSetStretchBltMode(HDC deviceContext, int mode)
{
    log("SetStretchBltMode", {word(deviceContext), word(mode)});
    // Keeps the mode per DC, where StretchBlt reads it for its log entry. An unknown DC returns 0,
    // which is GDI's failure value.
    auto found = fake.dcState.find(word(deviceContext));
    if (found == fake.dcState.end()) {
        return 0;
    }
    int previous = found->second.stretchMode;
    found->second.stretchMode = mode;
    return previous;
}

BOOL WINAPI fakePatBlt(HDC deviceContext, int x, int y, int width, int height, DWORD rasterOperation)
{
    log("PatBlt", {word(deviceContext), word(x), word(y), word(width), word(height), rasterOperation});
    return TRUE;
}

BOOL WINAPI fakeBitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                       DWORD rasterOperation)
{
    log("BitBlt", {word(destination), word(x), word(y), word(width), word(height), word(source), word(sourceX),
                   word(sourceY), rasterOperation});
    return TRUE;
}

HPALETTE WINAPI fakeCreateHalftonePalette(HDC deviceContext)
{
    // The palette is a live object like the others and has to come back through DeleteObject.
    HPALETTE handle = reinterpret_cast<HPALETTE>(make('P'));
    log("CreateHalftonePalette", {word(deviceContext), word(handle)});
    return handle;
}

// Not logged: a clock read is no call the picture makes of the display.
DWORD WINAPI fakeGdiTickCount()
{
    return fake.tickCount;
}

int WINAPI fakeGetDeviceCaps(HDC deviceContext, int index)
{
    log("GetDeviceCaps", {word(deviceContext), word(index)});
    // As GDI does, a null DC answers 0.
    if (deviceContext == nullptr) {
        return 0;
    }
    switch (index) {
    case BITSPIXEL:
        return fake.bitsPerPixel;
    case PLANES:
        return 1;
    case RASTERCAPS:
        // The palette bit follows the paletteDevice setting independently of bitsPerPixel, so a
        // test that wants a palette display sets both to agree.
        return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | (fake.paletteDevice ? RC_PALETTE : 0);
    default:
        return 0;
    }
}

BOOL WINAPI fakeGdiFlush()
{
    log("GdiFlush", {});
    return TRUE;
}

BOOL WINAPI fakeGetDeviceGammaRamp(HDC deviceContext, LPVOID ramp)
{
    log("GetDeviceGammaRamp", {word(deviceContext), word(ramp)});
    if (fake.rampFails) {
        return FALSE;
    }
    // Copies the whole scripted ramp, so the caller's buffer must have room for screenRamp.size()
    // words.
    std::memcpy(ramp, fake.screenRamp.data(), fake.screenRamp.size() * sizeof(WORD));
    return TRUE;
}

HPALETTE WINAPI fakeSelectPalette(HDC deviceContext, HPALETTE palette, BOOL forceBackground)
{
    log("SelectPalette", {word(deviceContext), word(palette), word(forceBackground)});
    auto found = fake.dcState.find(word(deviceContext));
    // A null palette changes nothing and returns null, as does a DC without recorded state.
    if (found == fake.dcState.end() || palette == nullptr) {
        return nullptr;
    }
    // Returns what was selected before, so a caller can put it back: the first selection on a new
    // DC returns kStockPalette, and selecting that again returns the palette just replaced.
    std::uintptr_t previous = found->second.palette;
    found->second.palette = word(palette);
    return reinterpret_cast<HPALETTE>(previous);
}

UINT WINAPI fakeRealizePalette(HDC deviceContext)
{
    log("RealizePalette", {word(deviceContext)});
    return 0;
}

DWORD WINAPI fakeGetWindowThreadProcessId(HWND window, LPDWORD process)
{
    log("GetWindowThreadProcessId", {word(window), word(process)});
    // The process id is not written, so a caller that passes a pointer must not read a result from
    // it.
    return fake.windowThread;
}

DWORD WINAPI fakeGetCurrentThreadId()
{
    // Leaves no log entry, unlike the window queries around it, so expected call lists must not
    // include it.
    return kFakeCurrentThread;
}

// Kept apart from the logged fake so that the window-long reads can ask without adding a call to
// the list.
bool unicode(HWND window)
{
    return std::find(fake.unicodeWindows.begin(), fake.unicodeWindows.end(), window) != fake.unicodeWindows.end();
}

BOOL WINAPI fakeIsWindowUnicode(HWND window)
{
    log("IsWindowUnicode", {word(window)});
    return unicode(window);
}

// A procedure set through one form is read back as it was set only through
// that form, as USER32 gives the other form a handle of its own instead.
LONG readWindowLong(const char* name, bool wide, HWND window, int index)
{
    log(name, {word(window), word(index)});
    if (index == GWL_STYLE) {
        // Looks with count() first because indexing alone would add an entry for a window that has
        // no scripted style.
        return fake.styles.count(window) != 0 ? fake.styles[window] : WS_OVERLAPPEDWINDOW;
    }
    auto found = fake.procedures.find(window);
    if (index != GWL_WNDPROC || found == fake.procedures.end()) {
        return 0;
    }
    // For a Unicode window the W form returns the stored procedure and the A form returns 0x0BAD;
    // for an ANSI window it is the other way round. Code that saves a procedure through the wrong
    // form therefore ends up with a recognisably wrong value.
    return unicode(window) == wide ? found->second : 0x0BAD;
}

LONG writeWindowLong(const char* name, HWND window, int index, LONG value)
{
    log(name, {word(window), word(index), word(value)});
    auto found = fake.procedures.find(window);
    bool refused = std::find(fake.refusingWindows.begin(), fake.refusingWindows.end(), window) !=
                   fake.refusingWindows.end();
    if (index != GWL_WNDPROC || found == fake.procedures.end() || refused) {
        return 0;
    }
    LONG previous = found->second;
    found->second = value;
    return previous;
}

LONG WINAPI fakeGetWindowLongA(HWND window, int index)
{
    return readWindowLong("GetWindowLongA", false, window, index);
}

LONG WINAPI fakeSetWindowLongA(HWND window, int index, LONG value)
{
    return writeWindowLong("SetWindowLongA", window, index, value);
}

LONG WINAPI fakeGetWindowLongW(HWND window, int index)
{
    return readWindowLong("GetWindowLongW", true, window, index);
}

LONG WINAPI fakeSetWindowLongW(HWND window, int index, LONG value)
{
    return writeWindowLong("SetWindowLongW", window, index, value);
}

// Not logged: the messages a test sends are its own to count.
LRESULT WINAPI fakeCallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure(window, message, wParam, lParam);
}

LRESULT WINAPI fakeCallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged, unlike the A form, so a test can see that a message was forwarded through W. The
    // entry leaves out wParam and lParam.
    log("CallWindowProcW", {word(procedure), word(window), message});
    return procedure(window, message, wParam, lParam);
}

BOOL WINAPI fakeInvalidateRect(HWND window, const RECT* rectangle, BOOL erase)
{
    log("InvalidateRect", {word(window), word(rectangle), word(erase)});
    return TRUE;
}

int WINAPI fakeSaveDC(HDC deviceContext)
{
    log("SaveDC", {word(deviceContext)});
    // A fixed level that a matching RestoreDC should show in its log entry. No DC state is saved
    // or restored: the palette and stretch mode in dcState stay as they are.
    return 1;
}

BOOL WINAPI fakeRestoreDC(HDC deviceContext, int saved)
{
    log("RestoreDC", {word(deviceContext), word(saved)});
    return TRUE;
}

int WINAPI fakeExcludeClipRect(HDC deviceContext, int left, int top, int right, int bottom)
{
    log("ExcludeClipRect", {word(deviceContext), word(left), word(top), word(right), word(bottom)});
    // The answer is fixed and the clip region is not modelled, so later blits are logged with
    // their full rectangles.
    return NULLREGION;
}

DWORD WINAPI fakeGetModuleFileNameA(HMODULE module, LPSTR path, DWORD size)
{
    log("GetModuleFileNameA", {word(module), word(path), size});
    // As Windows does, a path that does not fit is cut and the size returned.
    std::size_t length = std::min<std::size_t>(fake.ownModulePath.size(), size - 1);
    // The size must be at least 1, or size - 1 wraps round. With a 12-character path and a size of
    // 10, 9 characters and a zero are written and 10 is returned; a path of exactly 10 characters
    // is cut the same way.
    std::memcpy(path, fake.ownModulePath.data(), length);
    path[length] = '\0';
    return fake.ownModulePath.size() < size ? static_cast<DWORD>(length) : size;
}

// Not logged: the guard is the real one, entered from more than one thread.
void WINAPI fakeEnterCriticalSection(LPCRITICAL_SECTION section)
{
    // The hook runs before the lock is taken, so a test can act at the moment a thread is about to
    // enter.
    if (fake.atGuardEntry != nullptr) {
        fake.atGuardEntry();
    }
    EnterCriticalSection(section);
}

HMODULE WINAPI fakeLoadLibraryA(LPCSTR path)
{
    log("LoadLibraryA", {word(path)});
    // The log entry holds just the pointer, so the path is kept here for tests to compare. The
    // load succeeds for any path, and its fixed handle is not booked as a live object.
    fake.loadedPaths.push_back(path);
    return reinterpret_cast<HMODULE>(0x4000);
}

// The process's page, recorded for the test's later loads only: each test
// starts as a fresh process does.
void* WINAPI fakeRecordedProcessPage()
{
    return fake.recordedPage;
}

void WINAPI fakeRecordProcessPage(void* page)
{
    if (fake.recordedPage == nullptr) {
        fake.recordedPage = page;
    }
}

}  // namespace

const GdiPlatform kFakeGdiPlatform = {
    fakeGetClientRect, fakeGetDC,          fakeReleaseDC,
    fakeCreateCompatibleDC, fakeCreateDIBSection, fakeSelectObject, fakeDeleteObject, fakeDeleteDC,
    fakeBitBlt,        fakeStretchBlt,    fakeSetStretchBltMode, fakePatBlt,
    fakeCreateHalftonePalette, fakeSelectPalette, fakeRealizePalette, fakeGetDeviceCaps, fakeGdiFlush,
    fakeGetDeviceGammaRamp,
    fakeSaveDC, fakeRestoreDC, fakeExcludeClipRect,
    fakeGdiTickCount,
};

const WindowPlatform kFakeWindowPlatform = {
    fakeIsWindow,      fakeGetWindowRect,
    fakeGetWindowThreadProcessId, fakeGetCurrentThreadId, fakeIsWindowUnicode,
    fakeGetWindowLongA, fakeSetWindowLongA, fakeCallWindowProcA,
    fakeGetWindowLongW, fakeSetWindowLongW, fakeCallWindowProcW,
    fakeInvalidateRect,
    fakeGetModuleFileNameA, fakeLoadLibraryA,
    fakeRecordedProcessPage, fakeRecordProcessPage,
    fakeEnterCriticalSection, LeaveCriticalSection,
};
