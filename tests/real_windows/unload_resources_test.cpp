// Our DLL loaded and unloaded again and again, as games that switch
// renderers do, most of them ending with grGlideShutdown and no close: every
// GDI object it made is gone once it is unloaded. Its GDI imports are
// pointed at recorders, so the real handles can be asked after.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "import_redirect.h"
#include "glide_under_test.h"
#include "test_window.h"

namespace {

// Shared by all the recorders: the real GDI functions they call on to, and what passed through
// them. A deletion takes nothing out of made, so its handles can still be asked after once they
// should be gone.
struct GdiBooks {
    std::vector<HGDIOBJ> made;
    int deleted = 0;
    int refused = 0;  // deletions GDI turned down
    decltype(&CreateCompatibleDC) createCompatibleDC = nullptr;
    decltype(&CreateDIBSection) createDIBSection = nullptr;
    decltype(&CreateHalftonePalette) createHalftonePalette = nullptr;
    decltype(&DeleteObject) deleteObject = nullptr;
    decltype(&DeleteDC) deleteDC = nullptr;
};

GdiBooks books;

HGDIOBJ noteMade(HGDIOBJ object)
{
    // A failed creation goes back to our DLL as it came and is not booked.
    if (object != nullptr) {
        books.made.push_back(object);
    }
    return object;
}

BOOL noteDeleted(BOOL done)
{
    // Counts attempts, refused ones too, so a handle deleted twice shows in both numbers.
    ++books.deleted;
    books.refused += done ? 0 : 1;
    return done;
}

// Each recorder keeps the signature and WINAPI convention of the function it replaces, since our
// DLL calls it through its import table as if it were the real one.
HDC WINAPI recordCreateCompatibleDC(HDC deviceContext)
{
    return static_cast<HDC>(noteMade(books.createCompatibleDC(deviceContext)));
}

HBITMAP WINAPI recordCreateDIBSection(HDC deviceContext, const BITMAPINFO* info, UINT usage, void** bits,
                                      HANDLE section, DWORD offset)
{
    return static_cast<HBITMAP>(noteMade(books.createDIBSection(deviceContext, info, usage, bits, section, offset)));
}

HPALETTE WINAPI recordCreateHalftonePalette(HDC deviceContext)
{
    return static_cast<HPALETTE>(noteMade(books.createHalftonePalette(deviceContext)));
}

// Counts the deletion of any object, whether or not it is in made.
BOOL WINAPI recordDeleteObject(HGDIOBJ object)
{
    return noteDeleted(books.deleteObject(object));
}

BOOL WINAPI recordDeleteDC(HDC deviceContext)
{
    return noteDeleted(books.deleteDC(deviceContext));
}

// The original is stored only after the import has been swapped, so our DLL must make no such GDI
// call in between. load() does all five before a test opens a screen.
template <typename Function>
void redirect(HMODULE ours, const char* name, Function replacement, Function* original)
{
    *original = reinterpret_cast<Function>(redirectImport(ours, "gdi32.dll", name, reinterpret_cast<void*>(replacement)));
}

std::uint32_t handleWord(HWND window)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

// The objects still alive of those our DLL made, asked of GDI itself.
int liveOf(const std::vector<HGDIOBJ>& objects)
{
    int live = 0;
    for (HGDIOBJ object : objects) {
        // GetObjectType gives 0 for a handle that is no longer valid. GDI may hand out an old
        // value again, so ask soon after the deletion.
        live += GetObjectType(object) != 0 ? 1 : 0;
    }
    return live;
}

// The process's own memory (not its mapped images or files): how much is
// committed, and in how many regions code may run.
struct PrivateMemory {
    SIZE_T committedPages;
    int executableRegions;
};

PrivateMemory privateMemory()
{
    PrivateMemory memory{0, 0};
    const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    MEMORY_BASIC_INFORMATION region{};
    auto* address = static_cast<unsigned char*>(nullptr);
    while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            memory.committedPages += region.RegionSize / 4096;
            memory.executableRegions += (region.Protect & executable) != 0 ? 1 : 0;
        }
        unsigned char* next = static_cast<unsigned char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address) {
            break;
        }
        address = next;
    }
    return memory;
}

// All the address space the process holds, reserved or committed, of every
// kind.
SIZE_T heldAddressSpace()
{
    SIZE_T held = 0;
    MEMORY_BASIC_INFORMATION region{};
    auto* address = static_cast<unsigned char*>(nullptr);
    while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
        if (region.State != MEM_FREE) {
            held += region.RegionSize;
        }
        unsigned char* next = static_cast<unsigned char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address) {
            break;
        }
        address = next;
    }
    return held;
}

class UnloadTest : public testing::Test {
protected:
    // Loads our DLL over the stand-in and points its GDI imports at the books.
    bool load()
    {
        std::string failure = loadGlideUnderTest(&loaded_);
        EXPECT_EQ(failure, "");
        if (!failure.empty()) {
            return false;
        }
        // The books are global and outlive a load; without this the second cycle would find four
        // objects made, not two.
        books.made.clear();
        books.deleted = 0;
        books.refused = 0;
        redirect(loaded_.ours, "CreateCompatibleDC", &recordCreateCompatibleDC, &books.createCompatibleDC);
        redirect(loaded_.ours, "CreateDIBSection", &recordCreateDIBSection, &books.createDIBSection);
        redirect(loaded_.ours, "CreateHalftonePalette", &recordCreateHalftonePalette, &books.createHalftonePalette);
        redirect(loaded_.ours, "DeleteObject", &recordDeleteObject, &books.deleteObject);
        redirect(loaded_.ours, "DeleteDC", &recordDeleteDC, &books.deleteDC);
        // A null original would crash the recorder that calls it, so the tests stop here instead.
        return books.createCompatibleDC != nullptr && books.deleteDC != nullptr && books.createHalftonePalette != nullptr &&
               books.createDIBSection != nullptr && books.deleteObject != nullptr;
    }

    // One load of our DLL chained into the window, a frame swapped and
    // painted through ours, then unloaded, closed first or still windowed.
    bool chainedLoadCycle(bool closeFirst)
    {
        std::string failure = loadGlideUnderTest(&loaded_);
        EXPECT_EQ(failure, "");
        if (!failure.empty()) {
            return false;
        }
        bool opened = loaded_.glide.winOpen(handleWord(window_), kResolution640x480, 0, 2, 0, 2, 1) == 1u;
        loaded_.glide.bufferSwap(1);
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        if (closeFirst) {
            loaded_.glide.winClose();
        }
        unloadGlideUnderTest(&loaded_);
        return opened;
    }

    void unload()
    {
        char path[MAX_PATH];
        // The path is taken while the module handle is still good. GetModuleHandleA adds no
        // reference, so asking by path afterwards does not itself keep our DLL loaded.
        GetModuleFileNameA(loaded_.ours, path, sizeof path);
        unloadGlideUnderTest(&loaded_);
        EXPECT_EQ(GetModuleHandleA(path), nullptr) << "still loaded: its detach never ran";
    }

    void TearDown() override
    {
        // An ASSERT that ends a test early skips its unload(), which leaves our DLL to be unloaded
        // here.
        if (loaded_.ours != nullptr) {
            unloadGlideUnderTest(&loaded_);
        }
        if (window_ != nullptr) {
            // Parked, not destroyed, for the reason given in RealWindowTest's TearDown.
            SetWindowPos(window_, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        }
        pumpMessages();
    }

    GlideUnderTest loaded_{};
    HWND window_ = nullptr;
};

TEST_F(UnloadTest, TwoHundredLoadOpenSwapUnloadCyclesLeaveNoObjectBehind)
{
    window_ = createTestWindow(100, 100, 320, 240);
    ASSERT_NE(window_, nullptr);
    // Read before the first load, so it is the procedure each cycle must leave in place.
    LONG gameProcedure = GetWindowLongA(window_, GWL_WNDPROC);
    int made = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_TRUE(load()) << "cycle " << cycle;
        ASSERT_EQ(loaded_.glide.winOpen(handleWord(window_), kResolution640x480, 0, 2, 0, 2, 1), 1u);
        loaded_.glide.bufferSwap(1);
        std::vector<HGDIOBJ> objects = books.made;
        // A desktop without a palette gets none.
        ASSERT_EQ(objects.size(), 2u) << "memory DC and bitmap";
        ASSERT_EQ(liveOf(objects), 2);
        // Half end with grGlideShutdown, which ends the session; the others
        // are unloaded still windowed.
        bool shutDown = cycle % 2 == 0;
        if (shutDown) {
            loaded_.glide.glideShutdown();
            // Asked before the unload, so that the detach cannot hide a surface the shutdown kept.
            ASSERT_EQ(liveOf(objects), 0) << "cycle " << cycle << ": grGlideShutdown kept the surface";
        }

        unload();

        made += static_cast<int>(objects.size());
        // load() zeroes the counts, so this is for one cycle. It must be two on both paths: a
        // detach that deleted again what grGlideShutdown had already deleted would make it more.
        EXPECT_EQ(books.deleted, 2);
        EXPECT_EQ(books.refused, 0);
        // The objects are asked after directly as well, since two deletions could have been of
        // other handles. FAIL ends the test at the first cycle that leaves something.
        if (liveOf(objects) != 0 || GetWindowLongA(window_, GWL_WNDPROC) != gameProcedure) {
            FAIL() << "cycle " << cycle << (shutDown ? ", shut down," : ", windowed,") << " left "
                   << liveOf(objects) << " of its " << objects.size() << " objects alive, or its procedure chained";
        }
    }
    // 200 cycles of two objects each.
    EXPECT_EQ(made, 400);
}

TEST_F(UnloadTest, ThreeHundredChainedSessionsLeaveNoCodeOrMemoryBehind)
{
    window_ = createTestWindow(100, 100, 320, 240);
    ASSERT_NE(window_, nullptr);
    // Chained, painted through ours, closed and unloaded.
    auto cycle = [this] { return chainedLoadCycle(true); };
    // What the system makes once, at the first loads, is not ours to count.
    for (int warm = 0; warm < 10; ++warm) {
        ASSERT_TRUE(cycle());
    }
    PrivateMemory before = privateMemory();
    for (int count = 0; count < 300; ++count) {
        ASSERT_TRUE(cycle()) << "cycle " << count;
    }
    PrivateMemory after = privateMemory();
    // A page kept per cycle would be 300 regions and 600 pages.
    EXPECT_LT(after.executableRegions - before.executableRegions, 10);
    EXPECT_LT(static_cast<long>(after.committedPages) - static_cast<long>(before.committedPages), 150)
        << before.committedPages << " pages before, " << after.committedPages << " after";
}

// The code a window calls is never given back (a thread may be on its way
// into it), so each load must find the one an earlier load made.
TEST_F(UnloadTest, FiveHundredLoadCyclesHoldNoMoreThan64KBOfAddressSpaceInAll)
{
    window_ = createTestWindow(100, 100, 320, 240);
    ASSERT_NE(window_, nullptr);
    // Every other one unloaded still windowed.
    auto cycle = [this](int count) { return chainedLoadCycle(count % 2 == 0); };
    // What the system makes once, at the first loads, is not ours to count.
    for (int warm = 0; warm < 10; ++warm) {
        ASSERT_TRUE(cycle(warm));
    }
    SIZE_T before = heldAddressSpace();
    for (int count = 0; count < 500; ++count) {
        ASSERT_TRUE(cycle(count)) << "cycle " << count;
    }
    SIZE_T after = heldAddressSpace();
    EXPECT_LE(static_cast<long>(after) - static_cast<long>(before), 64 * 1024)
        << before / 1024 << " KB before, " << after / 1024 << " KB after";
}

TEST_F(UnloadTest, FullScreenOpenAfterAWindowedOneGivesTheSurfaceBack)
{
    window_ = createTestWindow(100, 100, 320, 240);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(load());
    ASSERT_EQ(loaded_.glide.winOpen(handleWord(window_), kResolution640x480, 0, 2, 0, 2, 1), 1u);
    loaded_.glide.bufferSwap(1);
    std::vector<HGDIOBJ> objects = books.made;
    ASSERT_EQ(liveOf(objects), 2);

    // Window 0 asks for the full screen. No winClose comes first, so the second open itself has to
    // give up the windowed surface.
    ASSERT_EQ(loaded_.glide.winOpen(0, kResolution640x480, 0, 2, 0, 2, 1), 1u);
    EXPECT_EQ(liveOf(objects), 0) << "the full-screen open kept the windowed surface";
    loaded_.glide.winClose();
    EXPECT_EQ(liveOf(objects), 0);
    unload();
    // Still two made and two deleted: the full-screen session booked no object of its own, and
    // neither the close nor the unload deleted the old ones again.
    EXPECT_EQ(books.made.size(), 2u);
    EXPECT_EQ(books.deleted, 2);
    EXPECT_EQ(books.refused, 0);
}

}  // namespace
