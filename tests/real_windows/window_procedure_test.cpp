// Our DLL chained in front of a real window's procedure: a client larger
// than the board's screen, the held frame painted again whenever Windows
// paints the window, and the game's procedure kept whole.

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <string>

#include "child_run.h"
#include "entry_table.h"
#include "game_window.h"
#include "import_redirect.h"
#include "real_window_fixture.h"

namespace {

// Puts a game window's procedure behind ours and checks both sides of that arrangement. An open
// chains our procedure and a swap holds a frame, which later paints show again without asking the
// runtime. A close, a shutdown, an open elsewhere or an unload has to put the game's procedure
// back. The game's side is watched through the shared gameWindowLog, whose hooks also let a test
// swap or unload from inside a message. Cases that need a process of their own run in child
// programs.
const UINT kClassStyles[] = {0, CS_OWNDC};
constexpr COLORREF kCover = RGB(255, 0, 0);

const char* classNamed(UINT classStyle)
{
    return classStyle != 0 ? "own-DC window" : "default-class window";
}

// Suits windows with an ANSI procedure. Asked through the other character form, Windows may return
// a conversion handle instead of the address, so the Unicode test calls GetWindowLongW itself.
LONG procedureOf(HWND window)
{
    return GetWindowLongA(window, GWL_WNDPROC);
}

// The value procedureOf returns when nothing is chained in front. A LONG can hold the address
// because pointers are 32 bits here.
const LONG kGameProcedure = reinterpret_cast<LONG>(&gameWindowProcedure);

class WindowProcedureTest : public RealWindowTest {
protected:
    void SetUp() override
    {
        RealWindowTest::SetUp();
        // The log is global and outlives a test, so counts, heard messages and hooks from the
        // previous one are wiped here.
        gameWindowLog = GameWindowLog{};
    }

    void TearDown() override
    {
        // Cleared before the base teardown, since the hook may call into the DLL and a late paint
        // would still run it.
        gameWindowLog.afterPaint = nullptr;
        RealWindowTest::TearDown();
    }

    // A fresh 320 x 240 game window showing one swapped 320 x 240 frame of
    // the 640 x 480 screen; the back buffer then cleared, so a frame read
    // again would show.
    void showOneFrameInGameWindow(UINT classStyle)
    {
        TearDown();
        SetUp();
        window_ = createGameWindow(100, 100, 320, 240, classStyle);
        ASSERT_NE(window_, nullptr);
        ASSERT_EQ(openIn(window_, kResolution640x480), 1u);
        fillLit(controls());
        glide().bufferSwap(0);
        ASSERT_EQ(countWrongPixels(window_, 320, 240, 320, 240, Picture{0, 0, 320, 240}), 0);
        // Buffer 1 is the back buffer. With it black, a repaint that read the board again would
        // show black instead of the lit frame.
        std::uint16_t* back = controls().buffer(1);
        std::fill(back, back + controls().boardWidth() * controls().boardHeight(), std::uint16_t{0});
    }
};

// Something that makes Windows paint the window, and what the window has to show afterwards. The
// event is a plain function pointer, so its lambda captures nothing and works on the window it is
// handed.
struct RepaintCase {
    const char* what;
    void (*happen)(HWND window);
    int clientWidth;
    int clientHeight;
    Picture picture;  // of the 320 x 240 frame
};

// The cases run in this order on one window, with no swap or new open between them, so each begins
// at the size the one before left.
const RepaintCase kRepaintCases[] = {
    {"covered, then uncovered",
     [](HWND window) {
         paintOver(window, kCover);
         redrawNow(window);
     },
     320, 240, {0, 0, 320, 240}},
    {"resized to twice the frame", [](HWND window) { resizeClient(window, 640, 480); }, 640, 480, {0, 0, 640, 480}},
    {"resized to another shape", [](HWND window) { resizeClient(window, 640, 300); }, 640, 300, {120, 0, 400, 300}},
    {"minimised and restored",
     [](HWND window) {
         // The previous case left the client at 640x300, so the frame's size is put back before
         // minimising.
         resizeClient(window, 320, 240);
         ShowWindow(window, SW_MINIMIZE);
         pumpMessages();
         ShowWindow(window, SW_RESTORE);
         pumpMessages();
     },
     320, 240, {0, 0, 320, 240}},
};

TEST_F(WindowProcedureTest, WindowsPaintsShowTheHeldFrameWithoutASwap)
{
    for (UINT classStyle : kClassStyles) {
        SCOPED_TRACE(classNamed(classStyle));
        showOneFrameInGameWindow(classStyle);
        // Taken once for all cases, because no repaint in the loop may add a call.
        int callsAfterTheSwap = controls().callCount();
        for (const RepaintCase& sample : kRepaintCases) {
            SCOPED_TRACE(sample.what);
            int paints = gameWindowLog.paints;

            sample.happen(window_);
            pumpMessages();

            // Guards the pixel check: without a paint, the picture could be right simply because
            // nothing had touched the window.
            EXPECT_GT(gameWindowLog.paints, paints) << "Windows did not ask for a paint";
            EXPECT_EQ(countWrongPixels(window_, sample.clientWidth, sample.clientHeight, 320, 240, sample.picture),
                      0);
            EXPECT_EQ(controls().callCount(), callsAfterTheSwap) << "the runtime was called for a repaint";
        }
    }
}

TEST_F(WindowProcedureTest, TheGamesClassBrushDoesNotFlashOverTheHeldPicture)
{
    showOneFrameInGameWindow(0);
    // The cover is red, so white found at the centre cannot be left over from it.
    paintOver(window_, kCover);
    redrawNow(window_);
    // Right after the game's BeginPaint, its erase is done: the class's white
    // must not have reached the screen.
    EXPECT_NE(gameWindowLog.centreAfterBeginPaint, RGB(255, 255, 255));
    EXPECT_EQ(countWrongPixels(window_, 320, 240, 320, 240, Picture{0, 0, 320, 240}), 0);
}

int WINAPI failingSaveDC(HDC)
{
    return 0;
}

// The erase is clipped to nothing only where the clip can be put back: the
// same DC goes on to the game's paint.
TEST_F(WindowProcedureTest, AnEraseWhoseDCCannotBeSavedLeavesTheGamesPaintUnclipped)
{
    showOneFrameInGameWindow(0);
    void* realSaveDC =
        redirectImport(loaded_.ours, "gdi32.dll", "SaveDC", reinterpret_cast<void*>(&failingSaveDC));
    ASSERT_NE(realSaveDC, nullptr);
    paintOver(window_, kCover);
    redrawNow(window_);
    redirectImport(loaded_.ours, "gdi32.dll", "SaveDC", realSaveDC);
    EXPECT_GT(gameWindowLog.paints, 0);
    EXPECT_NE(gameWindowLog.clipAfterBeginPaint, NULLREGION) << "the game's paint is clipped away";
    EXPECT_NE(gameWindowLog.clipAfterBeginPaint, ERROR);
    // Its erase had the brush: the held frame shows again all the same.
    EXPECT_EQ(countWrongPixels(window_, 320, 240, 320, 240, Picture{0, 0, 320, 240}), 0);
}

TEST_F(WindowProcedureTest, AfterTheCloseNothingOfOursPaints)
{
    showOneFrameInGameWindow(0);
    // The procedure is given back here, so the redraw that follows goes to the game alone and its
    // white class brush fills the client.
    glide().winClose();
    redrawNow(window_);
    std::vector<std::uint32_t> shown = readClientPixels(window_, 320, 240);
    int notWhite = 0;
    for (std::uint32_t pixel : shown) {
        // White is 0xFFFFFF, so the pixels read back have their top byte clear.
        notWhite += pixel != 0xFFFFFF ? 1 : 0;
    }
    EXPECT_EQ(notWhite, 0) << "the game's erase should be all the window shows";
}

TEST_F(WindowProcedureTest, MessagesWordsAndAnswersPassUnchangedAndTheProcedureIsTheGamesAgainAfterEachEnd)
{
    // One way for our hold on the window to end. Each is run against a newly opened window, and
    // the same check follows it.
    struct End {
        const char* what;
        void (*end)();
    };
    const End ends[] = {
        {"a close", [] { glide().winClose(); }},
        {"a full-screen open", [] { openIn(nullptr, kResolution640x480); }},
        {"a reopen onto another window",
         [] {
             // A second window takes over, so the first must get its procedure back, while the
             // second is chained and then released by its own close.
             HWND other = createGameWindow(500, 100, 200, 150);
             ASSERT_EQ(openIn(other, kResolution640x480), 1u);
             EXPECT_NE(procedureOf(other), kGameProcedure);
             glide().winClose();
             EXPECT_EQ(procedureOf(other), kGameProcedure);
             // The window is not destroyed, so it is moved away and put at the bottom, where it
             // does not cover the windows of later cases.
             SetWindowPos(other, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
         }},
        {"grGlideShutdown", [] { glide().glideShutdown(); }},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.what);
        showOneFrameInGameWindow(0);
        EXPECT_NE(procedureOf(window_), kGameProcedure);
        // The same window opened again is chained once, not twice.
        ASSERT_EQ(openIn(window_, kResolution640x480), 1u);
        // Emptied after the open, so that the single entry expected below is the message sent
        // next.
        gameWindowLog.heard.clear();
        // The words are chosen to show damage: 0xCAFE01 does not fit in 16 bits, and 0xBEEF0002
        // has the top bit set, so it is negative as a 32-bit LPARAM.
        EXPECT_EQ(SendMessageA(window_, WM_APP + 3, 0xCAFE01, static_cast<LPARAM>(0xBEEF0002)),
                  gameAnswerTo(WM_APP + 3, 0xCAFE01));
        ASSERT_EQ(gameWindowLog.heard.size(), 1u);
        EXPECT_EQ(gameWindowLog.heard[0].message, static_cast<UINT>(WM_APP + 3));
        EXPECT_EQ(gameWindowLog.heard[0].wParam, 0xCAFE01u);
        EXPECT_EQ(gameWindowLog.heard[0].lParam, static_cast<LPARAM>(0xBEEF0002));

        end.end();

        EXPECT_EQ(procedureOf(window_), kGameProcedure);
    }
}

TEST_F(WindowProcedureTest, AnUnloadWhileWindowedGivesTheWindowItsProcedureBack)
{
    showOneFrameInGameWindow(0);
    ASSERT_NE(procedureOf(window_), kGameProcedure);
    char path[MAX_PATH];
    // Read while the DLL is still loaded, since its module handle means nothing after the unload.
    GetModuleFileNameA(loaded_.ours, path, sizeof path);

    unloadGlideUnderTest(&loaded_);

    EXPECT_EQ(GetModuleHandleA(path), nullptr) << "kept loaded with nothing chained in front of ours";
    // Had our address stayed in the window, the redraw and the message below would run code that
    // is no longer mapped.
    EXPECT_EQ(procedureOf(window_), kGameProcedure);
    redrawNow(window_);
    EXPECT_EQ(SendMessageA(window_, WM_APP, 7, 0), gameAnswerTo(WM_APP, 7));
    // Loaded again so that loaded_ holds a working DLL when the fixture tears down.
    ASSERT_EQ(loadGlideUnderTest(&loaded_), "");
}

// A runtime that draws through OpenGL or Direct3D may chain a procedure of
// its own in front of the window's at its open, and put back the one it
// replaced at its close or shutdown.
TEST_F(WindowProcedureTest, ARuntimeThatChainsItselfInAtItsOpenLeavesEverySessionRepaintingAndNothingOfOursLoaded)
{
    struct End {
        const char* what;
        void (*end)();
    };
    const End ends[] = {
        {"a close", [] { glide().winClose(); }},
        {"grGlideShutdown", [] { glide().glideShutdown(); }},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.what);
        TearDown();
        SetUp();
        window_ = createGameWindow(100, 100, 320, 240);
        ASSERT_NE(window_, nullptr);
        controls().setChainsWindow(1);
        for (int session = 1; session <= 2; ++session) {
            SCOPED_TRACE(testing::Message() << "session " << session);
            ASSERT_EQ(openIn(window_, kResolution640x480), 1u);
            fillLit(controls());
            glide().bufferSwap(0);
            paintOver(window_, kCover);
            redrawNow(window_);
            EXPECT_EQ(countWrongPixels(window_, 320, 240, 320, 240, Picture{0, 0, 320, 240}), 0)
                << "the held frame was not painted again";

            end.end();

            EXPECT_EQ(procedureOf(window_), kGameProcedure);
        }
        controls().setChainsWindow(0);
        char path[MAX_PATH];
        GetModuleFileNameA(loaded_.ours, path, sizeof path);
        unloadGlideUnderTest(&loaded_);
        EXPECT_EQ(GetModuleHandleA(path), nullptr) << "our DLL stayed loaded after the game's FreeLibrary";
        ASSERT_EQ(loadGlideUnderTest(&loaded_), "");
    }
}

// A thread may hold the address of ours, read from the window or saved by
// a subclass, and call it at any time: after a close and an unload too.
TEST_F(WindowProcedureTest, AProcedureAddressTakenBeforeAnUnloadStillReachesTheGameAfterIt)
{
    const struct {
        const char* what;
        bool closeFirst;
    } cases[] = {{"closed, then unloaded", true}, {"unloaded while windowed", false}};
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.what);
        showOneFrameInGameWindow(0);
        auto taken = reinterpret_cast<WNDPROC>(procedureOf(window_));
        ASSERT_NE(reinterpret_cast<LONG>(taken), kGameProcedure);
        if (sample.closeFirst) {
            glide().winClose();
        }
        unloadGlideUnderTest(&loaded_);

        gameWindowLog.heard.clear();
        EXPECT_EQ(CallWindowProcA(taken, window_, WM_APP + 6, 4, 5), gameAnswerTo(WM_APP + 6, 4));
        ASSERT_EQ(gameWindowLog.heard.size(), 1u);
        EXPECT_EQ(gameWindowLog.heard[0].lParam, 5);

        // The next load serves its windows through the same code.
        ASSERT_EQ(loadGlideUnderTest(&loaded_), "");
        ASSERT_EQ(openIn(window_, kResolution640x480), 1u);
        EXPECT_EQ(reinterpret_cast<WNDPROC>(procedureOf(window_)), taken);
        glide().winClose();
    }
}

// A game whose window is Unicode: its class and procedure are the W forms.
const wchar_t kWideTextSent[] = L"\x4E2D\x6587 \x03A9\x00E9\x20AC";  // none of it in one ANSI code page
// Differs from the text sent, so an answer that merely echoed it would not pass. It is five
// characters long.
const wchar_t kWideTextAnswered[] = L"\x65E5\x672C \x0416\x00F1";
std::wstring wideTextHeard;

// Answers the two text messages itself, so the text and the result can be checked exactly. The
// window's real title is left alone, as neither message reaches DefWindowProcW.
LRESULT CALLBACK wideGameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT) {
        wideTextHeard = reinterpret_cast<const wchar_t*>(lParam);
        // Unlike the TRUE that DefWindowProcW returns on success, so the sender can tell that the
        // answer is the game's.
        return 0x5C01;
    }
    if (message == WM_GETTEXT) {
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        std::size_t length = std::wcslen(kWideTextAnswered);
        // wParam counts characters including the terminator, so five characters need room for six.
        // With less, nothing is written and the length is 0.
        if (wParam <= length) {
            return 0;
        }
        std::wmemcpy(buffer, kWideTextAnswered, length + 1);
        return static_cast<LRESULT>(length);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createWideGameWindow()
{
    static ATOM registered = 0;
    // The class is registered once a process, as a second registration under the same name would
    // fail.
    if (registered == 0) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = wideGameProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = L"GlideGameWindowWide";
        registered = RegisterClassW(&windowClass);
    }
    // The rectangle starts as the wanted client. Adding the frame makes left and top negative, so
    // the outer size is the difference of the edges and not right and bottom alone.
    RECT outer{0, 0, 320, 240};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExW(0, L"GlideGameWindowWide", L"wide", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    pumpMessages();
    return window;
}

TEST_F(WindowProcedureTest, AUnicodeWindowsWideTextPassesOursBothWaysAndItsProcedureComesBack)
{
    window_ = createWideGameWindow();
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(IsWindowUnicode(window_));
    const LONG gameProcedure = reinterpret_cast<LONG>(&wideGameProcedure);
    ASSERT_EQ(openIn(window_, kResolution640x480), 1u);
    fillLit(controls());
    glide().bufferSwap(0);
    // Asked through the W form to match the window, so the result can be compared with the
    // procedure's address.
    EXPECT_NE(GetWindowLongW(window_, GWL_WNDPROC), gameProcedure) << "ours was not chained";
    EXPECT_EQ(countWrongPixels(window_, 320, 240, 320, 240, Picture{0, 0, 320, 240}), 0);

    wideTextHeard.clear();
    // A pass through an ANSI form on the way would replace characters missing from the code page,
    // and the game would hear other text.
    EXPECT_EQ(SendMessageW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kWideTextSent)), 0x5C01);
    EXPECT_TRUE(wideTextHeard == kWideTextSent) << "the game heard other text than was sent";
    wchar_t answered[32] = {};
    // Here the text travels back, from the game to the caller. The result is 5, the length without
    // the terminator, as the 32 characters offered are enough.
    EXPECT_EQ(SendMessageW(window_, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(answered)),
              static_cast<LRESULT>(std::wcslen(kWideTextAnswered)));
    EXPECT_TRUE(std::wstring(answered) == kWideTextAnswered) << "the caller got other text than the game answered";
    redrawNow(window_);
    EXPECT_EQ(countWrongPixels(window_, 320, 240, 320, 240, Picture{0, 0, 320, 240}), 0);

    glide().winClose();
    EXPECT_EQ(GetWindowLongW(window_, GWL_WNDPROC), gameProcedure);
    // Setting a procedure with the A form turns the window into an ANSI one, even when the address
    // is right, so the address check alone would miss it.
    EXPECT_TRUE(IsWindowUnicode(window_)) << "the procedure was given back as an ANSI one";
}

// Counts the blits our DLL makes, with the real GDI behind them.
struct BlitCounter {
    int blits = 0;
    // The function that stood in the DLL's import before the redirect. It must be set before a
    // counted call is made, as the counter passes every blit on to it.
    decltype(&BitBlt) bitBlt = nullptr;
    decltype(&StretchBlt) stretchBlt = nullptr;
};

// Global because the replacements must have GDI's exact signatures, which leave no room for a
// pointer to the counter.
BlitCounter blitCounter;

BOOL WINAPI countedBitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                          DWORD operation)
{
    ++blitCounter.blits;
    return blitCounter.bitBlt(destination, x, y, width, height, source, sourceX, sourceY, operation);
}

BOOL WINAPI countedStretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                              int sourceY, int sourceWidth, int sourceHeight, DWORD operation)
{
    ++blitCounter.blits;
    return blitCounter.stretchBlt(destination, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                                  sourceHeight, operation);
}

TEST_F(WindowProcedureTest, AGameThatSwapsInsideItsOwnPaintGetsOneBlitAPaint)
{
    showOneFrameInGameWindow(0);
    blitCounter = BlitCounter{};
    // redirectImport hands back the pointer it replaced, which is kept both for passing blits on
    // and for putting the import right at the end.
    blitCounter.bitBlt = reinterpret_cast<decltype(&BitBlt)>(
        redirectImport(loaded_.ours, "gdi32.dll", "BitBlt", reinterpret_cast<void*>(&countedBitBlt)));
    blitCounter.stretchBlt = reinterpret_cast<decltype(&StretchBlt)>(
        redirectImport(loaded_.ours, "gdi32.dll", "StretchBlt", reinterpret_cast<void*>(&countedStretchBlt)));
    ASSERT_NE(blitCounter.bitBlt, nullptr);
    ASSERT_NE(blitCounter.stretchBlt, nullptr);
    // The helper cleared the back buffer, so it is lit again for the swaps to have a picture to
    // read.
    fillLit(controls());
    int callsBefore = controls().callCount();
    // Each paint now has two reasons to draw: the game's swap and our repaint of the held frame.
    // Only one of them may blit.
    gameWindowLog.afterPaint = [] { glide().bufferSwap(0); };

    for (int paint = 0; paint < 3; ++paint) {
        redrawNow(window_);
    }

    EXPECT_EQ(controls().callCount() - callsBefore, 3) << "one read a paint";
    // Three paints and three blits. Drawing the held frame as well as the swapped one would make
    // six.
    EXPECT_EQ(blitCounter.blits, 3);
    EXPECT_EQ(countWrongPixels(window_, 320, 240, 320, 240, Picture{0, 0, 320, 240}), 0);
    // The saved pointers go back in before the teardown, so later blits of this DLL are not
    // counted.
    redirectImport(loaded_.ours, "gdi32.dll", "BitBlt", reinterpret_cast<void*>(blitCounter.bitBlt));
    redirectImport(loaded_.ours, "gdi32.dll", "StretchBlt", reinterpret_cast<void*>(blitCounter.stretchBlt));
}

// A window of another thread, which that thread keeps repainting.
struct OtherThreadsWindow {
    // Not atomic itself: it is written before made is set and read only after made is seen, which
    // is what makes the handle visible to the test's thread.
    HWND window = nullptr;
    std::atomic<bool> made{false};
    std::atomic<bool> stop{false};
    std::atomic<int> repaints{0};
};

// Creates the window on this thread, because Windows delivers a window's messages to the thread
// that made it. The struct lies on the test's stack, so the test waits for this function to end.
DWORD WINAPI runOtherThreadsWindow(LPVOID parameter)
{
    auto* other = static_cast<OtherThreadsWindow*>(parameter);
    other->window = createGameWindow(500, 100, 320, 240);
    other->made = true;
    while (!other->stop) {
        redrawNow(other->window);
        pumpMessages();
        ++other->repaints;
    }
    SetWindowPos(other->window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    return 0;
}

TEST_F(WindowProcedureTest, AnotherThreadsWindowIsNotChainedAndItsRepaintsRaceNothing)
{
    OtherThreadsWindow other;
    HANDLE thread = CreateThread(nullptr, 0, runOtherThreadsWindow, &other, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    while (!other.made) {
        Sleep(1);
    }
    ASSERT_NE(other.window, nullptr);
    ASSERT_EQ(openIn(other.window, kResolution640x480), 1u);
    fillLit(controls());
    // The open succeeds all the same, but the window keeps its own procedure, so the other
    // thread's paints do not run through ours.
    EXPECT_EQ(procedureOf(other.window), kGameProcedure);
    int callsBefore = controls().callCount();

    // These swaps draw from this thread while the other keeps repainting the same window.
    for (int swap = 0; swap < 200; ++swap) {
        glide().bufferSwap(0);
    }

    EXPECT_EQ(controls().callCount() - callsBefore, 200) << "every swap reads its frame";
    // Closed while the window still exists: once stop is set the thread ends, and Windows destroys
    // a thread's windows with it.
    glide().winClose();
    other.stop = true;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    // Shows that the other thread did repaint, without which the swaps would have had nothing to
    // run against.
    EXPECT_GT(other.repaints.load(), 0);
}

// Games that load Glide themselves may close it and unload it from one of
// their own window messages (their WM_DESTROY, say): the message must come
// back to Windows, not into the unloaded DLL.
GlideUnderTest unloadedInAMessage;
std::string unloadedPath;

TEST(UnloadInsideAMessage, AGameThatUnloadsOurDllFromItsOwnMessageGetsTheMessageBack)
{
    // The DLL goes either after an orderly close and shutdown or with the window still open and
    // chained.
    const struct {
        const char* what;
        bool closeFirst;
    } cases[] = {{"closed, shut down and unloaded", true}, {"unloaded while windowed", false}};
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.what);
        ASSERT_EQ(loadGlideUnderTest(&unloadedInAMessage), "");
        char path[MAX_PATH];
        GetModuleFileNameA(unloadedInAMessage.ours, path, sizeof path);
        // Kept from before the unload, so the name can still be looked up once the DLL is gone.
        unloadedPath = path;
        gameWindowLog = GameWindowLog{};
        HWND window = createGameWindow(100, 100, 320, 240);
        ASSERT_EQ(unloadedInAMessage.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)),
                                                   kResolution640x480, 0, 2, 0, 2, 1),
                  1u);
        unloadedInAMessage.glide.bufferSwap(0);
        ASSERT_NE(procedureOf(window), kGameProcedure);
        // The hook runs inside the game's procedure, which ours has called, so the unload happens
        // with our procedure still waiting on the stack. The hooks capture nothing and cannot read
        // sample, so the choice between them is made here.
        gameWindowLog.atAppMessage = sample.closeFirst ? [](UINT) {
            unloadedInAMessage.glide.winClose();
            unloadedInAMessage.glide.glideShutdown();
            unloadGlideUnderTest(&unloadedInAMessage);
        }
                                                       : [](UINT) { unloadGlideUnderTest(&unloadedInAMessage); };

        // The answer has to travel back out through the place where our procedure stood, and
        // arrive as the game gave it.
        EXPECT_EQ(SendMessageA(window, WM_APP + 4, 3, 0), gameAnswerTo(WM_APP + 4, 3));

        EXPECT_EQ(GetModuleHandleA(unloadedPath.c_str()), nullptr);
        EXPECT_EQ(procedureOf(window), kGameProcedure);
        // Taken out before the next message, as there is no longer a loaded DLL for it to close or
        // unload.
        gameWindowLog.atAppMessage = nullptr;
        // With the DLL gone, a second message and a redraw show that the window works on the
        // game's procedure alone.
        EXPECT_EQ(SendMessageA(window, WM_APP + 5, 1, 0), gameAnswerTo(WM_APP + 5, 1));
        redrawNow(window);
        pumpMessages();
        SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// A game that restarts its renderer from its own WM_PAINT, WM_ERASEBKGND,
// WM_SIZE or WM_DISPLAYCHANGE (the four ours has work after) unloads our DLL
// while ours is waiting for the game's procedure: it runs in a child
// process of its own, which counts every access violation.
TEST(UnloadInsideAMessage, EachMessageOursHasWorkAfterComesBackWithTheGamesAnswer)
{
    ChildRun run = runChildBeside("unload_in_message_child.exe");

    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.noted;
    // The final note is asked for as well as exit code 0, so a child that stopped early without an
    // error code does not pass.
    EXPECT_NE(run.noted.find("all held\n"), std::string::npos) << run.noted;
}

// A subclass the game sets after ours keeps ours in its chain for good, so
// that process keeps our DLL: it runs in a child process of its own.
TEST(StrandedProcedure, ASubclassSetAfterOursSurvivesTheCloseAndTheUnload)
{
    // The child's own notes are printed on a failure, since its checks do not report to this
    // process's test log.
    ChildRun run = runChildBeside("procedure_child.exe");

    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.noted;
    EXPECT_NE(run.noted.find("all held\n"), std::string::npos) << run.noted;
}

}  // namespace
