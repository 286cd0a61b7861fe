// Whatever the application does, every GDI object and device context the
// windowed output takes is given back.

#include "gdi_platform.h"
#include "window_platform.h"
#include "windowed_fixture.h"

namespace {

using ResourceBalanceTest = WindowedTest;

void expectBalanced()
{
    EXPECT_EQ(fake.creations, fake.deletions);
    EXPECT_EQ(fake.strayDeletions, 0);
    EXPECT_TRUE(fake.liveObjects.empty()) << fake.liveObjects.size() << " objects still out";
}

TEST_F(ResourceBalanceTest, ThousandOpenCloseCyclesGiveEverythingBack)
{
    for (int cycle = 0; cycle < 1000; ++cycle) {
        LONG width = 1 + cycle % 700;
        LONG height = 1 + (cycle * 7) % 500;
        switch (cycle % 4) {
        case 0:  // the plain pair
            openWindowed(width, height);
            grSstWinClose();
            break;
        case 1:  // reopened without a close
            openWindowed(width, height);
            openWindowed(height, width);
            grSstWinClose();
            break;
        case 2:  // full screen in between gives the surface back at once
            openWindowed(width, height);
            open(nullptr);
            grSstWinClose();
            openWindowed(height, width);
            grSstWinClose();
            break;
        default:  // closed twice, and a failed open on top
            openWindowed(width, height);
            fake.openResult = 0;
            openWindowed(height, width);
            fake.openResult = 1;
            grSstWinClose();
            grSstWinClose();
            break;
        }
        if (!fake.liveObjects.empty()) {
            ADD_FAILURE() << "cycle " << cycle << " left " << fake.liveObjects.size() << " objects";
            break;
        }
    }
    EXPECT_GT(fake.creations, 4000);
    expectBalanced();
}

TEST_F(ResourceBalanceTest, TenThousandSwapsTakeNothingAndGiveBackEveryDC)
{
    ASSERT_EQ(openWindowed(64, 48), 1u);
    int creationsAfterOpen = fake.creations;
    fake.calls.clear();

    // The window is resized, minimised and restored on the way: each scaled
    // picture size (133 x 100, then 30 x 23) costs a bitmap and its DC,
    // given back at the next size.
    const RECT clients[] = {{0, 0, 64, 48}, {0, 0, 200, 100}, {0, 0, 0, 0}, {0, 0, 30, 90}};
    int shown = 0;
    int scaledPictures = 0;
    for (int swap = 0; swap < 10000; ++swap) {
        fake.clientRect = clients[swap % 4];
        shown += swap % 4 != 2;
        scaledPictures += swap % 2;
        grBufferSwap(1);
    }

    EXPECT_EQ(countCalls("GetDC"), shown);
    EXPECT_EQ(countCalls("ReleaseDC"), shown);
    EXPECT_EQ(countCalls("grLfbReadRegion"), 10000) << "minimised too, into the frame held";
    EXPECT_EQ(fake.creations - creationsAfterOpen, shown + 2 * scaledPictures);
    // The surface's own memory DC and bitmap, and the last scaled picture's.
    EXPECT_EQ(fake.liveObjects.size(), 4u);
    grSstWinClose();
    expectBalanced();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

const HINSTANCE kOwnModule = reinterpret_cast<HINSTANCE>(0x10000000);

// Many programs end with grGlideShutdown alone, which reaches no windowed
// state, and then unload the library, or switch renderers and unload it.
TEST_F(ResourceBalanceTest, UnloadWithoutACloseGivesTheSurfaceBack)
{
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_EQ(openWindowed(320 + cycle, 200), 1u);
        grBufferSwap(1);
        if (cycle % 2 == 1) {
            open(nullptr);  // and a full-screen open between
        }
        EXPECT_EQ(DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr), TRUE);
        if (!fake.liveObjects.empty() || windowState.surface != nullptr) {
            ADD_FAILURE() << "cycle " << cycle << " left " << fake.liveObjects.size() << " objects";
            break;
        }
    }
    EXPECT_GE(fake.creations, 200 * 3);
    expectBalanced();
}

TEST_F(ResourceBalanceTest, ProcessExitCallsNothing)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    fake.calls.clear();

    // A non-null reserved argument: the process is ending, and the system
    // takes back every object; GDI may already be gone.
    EXPECT_EQ(DllMain(kOwnModule, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1)), TRUE);

    EXPECT_TRUE(fake.calls.empty()) << fake.calls.size() << " calls, first " << fake.calls[0].name;
    EXPECT_NE(windowState.surface, nullptr);
}

// The same with the real GDI: given-back objects are no longer objects.
class RealGdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "WindowedUnitRealGdi";
        RegisterClassA(&windowClass);
        window_ = CreateWindowA("WindowedUnitRealGdi", "real GDI", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        windowState = kWindowStateAtLoad;
    }

    void TearDown() override
    {
        destroySurface();
        windowState = kWindowStateAtLoad;
        DestroyWindow(window_);
    }

    struct Objects {
        HGDIOBJ memoryDC;
        HGDIOBJ bitmap;
        HGDIOBJ palette;
    };

    // The real display here has no palette, so none is made; the surface is
    // then given the halftone palette a palette display would have got, so
    // that its release has one to give back.
    static Objects objectsOf(WindowSurface& surface)
    {
        EXPECT_EQ(surface.palette(), nullptr);
        surface.buildPalette();
        return Objects{surface.memoryDC(), surface.bitmap(), surface.palette()};
    }

    static void expectLive(const Objects& objects)
    {
        EXPECT_EQ(GetObjectType(objects.memoryDC), static_cast<DWORD>(OBJ_MEMDC));
        EXPECT_EQ(GetObjectType(objects.bitmap), static_cast<DWORD>(OBJ_BITMAP));
        EXPECT_EQ(GetObjectType(objects.palette), static_cast<DWORD>(OBJ_PAL));
    }

    static void expectGone(const Objects& objects)
    {
        EXPECT_EQ(GetObjectType(objects.memoryDC), 0u);
        EXPECT_EQ(GetObjectType(objects.bitmap), 0u);
        EXPECT_EQ(GetObjectType(objects.palette), 0u);
    }

    HWND window_ = nullptr;
};

TEST_F(RealGdiTest, ReleasedSurfaceLeavesNoObjectBehind)
{
    RECT area{0, 0, 637, 400};
    WindowSurface surface(window_, &area);
    Objects objects = objectsOf(surface);
    expectLive(objects);
    ASSERT_NE(surface.pixels(), nullptr);
    surface.pixels()[surface.rowStride() / 2 * 399 + 636] = 0xFFFF;  // the last shown pixel is ours to write
    surface.present(637, 400);

    surface.release();

    expectGone(objects);
    EXPECT_EQ(surface.pixels(), nullptr);
}

TEST_F(RealGdiTest, ReopeningAndClosingGiveBackEverySurface)
{
    // The fake runtime behind the real platform.
    GdiPlatform realGdi = gdiPlatform;
    WindowPlatform realWindow = windowPlatform;
    installFakes();
    gdiPlatform = realGdi;
    windowPlatform = realWindow;
    auto openHere = [this] { return grSstWinOpen(word(window_), 7, 0, 2, 0, 2, 1); };

    ASSERT_EQ(openHere(), 1u);
    ASSERT_NE(windowState.surface, nullptr);
    Objects first = objectsOf(*windowState.surface);
    expectLive(first);

    ASSERT_EQ(openHere(), 1u);
    expectGone(first);
    Objects second = objectsOf(*windowState.surface);
    expectLive(second);

    grSstWinClose();
    expectGone(second);
    removeFakes();
}

}  // namespace
