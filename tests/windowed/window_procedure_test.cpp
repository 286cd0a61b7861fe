// Our procedure in front of the game's: what it hands on, when it is taken
// out again, what it paints, and how it keeps the chain whole when
// something chains in front of it.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "board_codes.h"
#include "caught_exception.h"
#include "front_buffer_calls.h"
#include "observed_entries.h"
#include "windowed_fixture.h"

// Declared here so that a test can call the DLL's entry point itself with DLL_PROCESS_DETACH,
// which plays an unload while the code stays in the process.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

using Words = std::vector<std::uintptr_t>;

// One message with its four arguments. The same type serves for what a procedure heard and for the
// table of messages to send, so the two can be compared field by field.
struct HeardMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<HeardMessage> gameHeard;
std::vector<HeardMessage> laterHeard;
// What the game does inside its own WM_PAINT, if anything.
void (*gamePaint)() = nullptr;
// What the game does inside its own WM_PALETTECHANGED, if anything.
void (*gamePaletteChanged)() = nullptr;
// The message inside which the game's procedure raises an exception, if any.
UINT gameRaisesAt = 0;
// What the game does inside its own WM_DISPLAYCHANGE, if anything.
void (*gameDisplayChange)() = nullptr;

// Gives each message an answer of its own, so that an answer made up on the way back would show:
// WM_PAINT, 0x000F, gives 0x6A00000F, which is unlike the usual 0 or 1.
LRESULT answerTo(UINT message)
{
    return static_cast<LRESULT>(0x6A000000u + message);
}

LRESULT CALLBACK gameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    gameHeard.push_back(HeardMessage{window, message, wParam, lParam});
    if (gameRaisesAt != 0 && message == gameRaisesAt) {
        raiseGameException();
    }
    if (message == WM_PAINT && gamePaint != nullptr) {
        gamePaint();
    }
    if (message == WM_PALETTECHANGED && gamePaletteChanged != nullptr) {
        gamePaletteChanged();
    }
    if (message == WM_DISPLAYCHANGE && gameDisplayChange != nullptr) {
        gameDisplayChange();
    }
    return answerTo(message);
}

// The address is held as a LONG, as SetWindowLong takes it. The cast compiles only where a pointer
// fits in a LONG, so this is 32-bit code.
const LONG kGameProcedure = reinterpret_cast<LONG>(&gameProcedure);
// What laterProcedure calls on to. It has to be filled by chainLaterProcedure before any message
// arrives, because the call through it has no check for 0.
LONG laterPrevious = 0;

// A second subclass, set by the game after the open, that calls on down.
LRESULT CALLBACK laterProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    laterHeard.push_back(HeardMessage{window, message, wParam, lParam});
    return reinterpret_cast<WNDPROC>(laterPrevious)(window, message, wParam, lParam);
}

const HWND kOtherWindow = reinterpret_cast<HWND>(0x6000);
const HINSTANCE kOwnModule = reinterpret_cast<HINSTANCE>(0x10000000);

class WindowProcedureTest : public WindowedTest {
protected:
    void SetUp() override
    {
        WindowedTest::SetUp();
        gameHeard.clear();
        laterHeard.clear();
        gamePaint = nullptr;
        gamePaletteChanged = nullptr;
        gameRaisesAt = 0;
        gameDisplayChange = nullptr;
        fake.procedures[kWindow] = kGameProcedure;
        fake.procedures[kOtherWindow] = kGameProcedure;
    }

    // A message as Windows sends it: to whatever the window's procedure is now.
    static LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, HWND window = kWindow)
    {
        return reinterpret_cast<WNDPROC>(fake.procedures[window])(window, message, wParam, lParam);
    }

    static bool gameProcedureIsTheWindowsOwn(HWND window = kWindow)
    {
        return fake.procedures[window] == kGameProcedure;
    }

    static void chainLaterProcedure()
    {
        // The old procedure is saved before it is replaced. The other way round, laterPrevious
        // would hold laterProcedure itself, and its first message would call itself without end.
        laterPrevious = fake.procedures[kWindow];
        fake.procedures[kWindow] = reinterpret_cast<LONG>(&laterProcedure);
    }

    static int blits() { return countCalls("BitBlt") + countCalls("StretchBlt"); }
};

TEST_F(WindowProcedureTest, EveryMessageReachesTheGameUnchangedAndItsAnswerComesBack)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    ASSERT_EQ(fake.procedures[kWindow], reinterpret_cast<LONG>(chainedProcedure()));
    // With a frame held, the paint and the erase in the table take the paths that do work of their
    // own around the game's procedure, and must still hand the message on.
    grBufferSwap(0);
    // The arguments use high bits and unlike values, so that a cut, a changed sign or a swap of
    // wParam and lParam would be noticed. Most of these are messages that our procedure has a
    // reason to look at; WM_APP + 7 is one that means nothing to it.
    const HeardMessage sent[] = {
        {kWindow, WM_APP + 7, 0xAAAA5555u, static_cast<LPARAM>(0x80000001u)},
        {kWindow, WM_PAINT, 0, 0},
        {kWindow, WM_ERASEBKGND, 0x3330, 0},
        {kWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 400)},
        {kWindow, WM_DISPLAYCHANGE, 16, MAKELPARAM(1024, 768)},
        {kWindow, WM_ACTIVATEAPP, FALSE, 0x1234},
        {kWindow, WM_CLOSE, 0, 0},
    };
    for (const HeardMessage& message : sent) {
        SCOPED_TRACE(message.message);
        gameHeard.clear();
        EXPECT_EQ(send(message.message, message.wParam, message.lParam), answerTo(message.message));
        // Exactly one: none would mean the message was swallowed, two that it was handed on twice.
        ASSERT_EQ(gameHeard.size(), 1u);
        EXPECT_EQ(gameHeard[0].window, kWindow);
        EXPECT_EQ(gameHeard[0].message, message.message);
        EXPECT_EQ(gameHeard[0].wParam, message.wParam);
        EXPECT_EQ(gameHeard[0].lParam, message.lParam);
    }
}

TEST_F(WindowProcedureTest, TheGamesProcedureIsTheWindowsOwnAgainAfterEveryEnd)
{
    // The different ways a windowed session can stop. Each must put the game's procedure back,
    // whether or not another open follows.
    const Arrangement ends[] = {
        {"a close", [] { grSstWinClose(); }},
        {"a full-screen open", [] { open(nullptr); }},
        {"a failed windowed open onto the same window's picture", [] {
             // The new surface cannot be made, so this open does not end in a windowed session.
             // The chain of the session before it has to come out all the same.
             fake.dibFails = true;
             open(kWindow);
         }},
        {"grGlideShutdown", [] { grGlideShutdown(); }},
        {"an unload", [] { DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr); }},
    };
    for (const Arrangement& end : ends) {
        SCOPED_TRACE(end.what);
        startAfresh();
        // Called by hand for each end, so that the records, the paint hook and both windows'
        // procedures are set anew and not inherited from the end tried before.
        SetUp();
        ASSERT_EQ(openWindowed(320, 200), 1u);
        // Without this check a chain that was not made at all would pass for one that was undone.
        ASSERT_FALSE(gameProcedureIsTheWindowsOwn());
        // The frame gives the later count of blits its meaning: with none held, a paint shows
        // nothing even while the session lasts.
        grBufferSwap(0);

        end.arrange();

        EXPECT_TRUE(gameProcedureIsTheWindowsOwn());
        fake.calls.clear();
        gameHeard.clear();
        send(WM_PAINT);
        EXPECT_EQ(gameHeard.size(), 1u);
        EXPECT_EQ(blits(), 0) << "painted after the session ended";
        EXPECT_TRUE(fake.loadedPaths.empty()) << "kept the DLL loaded for a chain that could be undone";
    }
}

TEST_F(WindowProcedureTest, AReopenChainsOnceWhereverItGoes)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    // This open comes while the first session still holds the window. Chaining on top of our own
    // procedure would pass each message through it twice.
    ASSERT_EQ(openWindowed(400, 300), 1u);
    gameHeard.clear();
    send(WM_APP);
    EXPECT_EQ(gameHeard.size(), 1u) << "chained twice: the game hears each message more than once";

    // The other window has to count as live, or the open would take its handle for no window and
    // go full screen.
    fake.liveWindows.push_back(kOtherWindow);
    ASSERT_EQ(open(kOtherWindow), 1u);
    EXPECT_TRUE(gameProcedureIsTheWindowsOwn(kWindow));
    EXPECT_FALSE(gameProcedureIsTheWindowsOwn(kOtherWindow));
}

TEST_F(WindowProcedureTest, GrGlideShutdownEndsTheSessionAndLetsControlThrough)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    fake.calls.clear();

    grGlideShutdown();

    std::vector<std::string> names = callNames();
    auto firstRuntimeCall = std::find_if(names.begin(), names.end(),
                                         [](const std::string& name) { return name.compare(0, 2, "gr") == 0; });
    ASSERT_NE(firstRuntimeCall, names.end());
    EXPECT_EQ(*firstRuntimeCall, "grGlideShutdown") << "forwarded first";
    EXPECT_LT(firstRuntimeCall - names.begin(), std::find(names.begin(), names.end(), "DeleteDC") - names.begin())
        << "the surface went before the runtime was shut down";
    EXPECT_EQ(windowState.surface, nullptr);
    EXPECT_TRUE(fake.liveObjects.empty());
    EXPECT_EQ(fake.strayDeletions, 0);
    EXPECT_EQ(grSstControl(1), fake.controlResult);
    EXPECT_EQ(countCalls("grSstControl"), 1);
}

TEST_F(WindowProcedureTest, ASubclassSetAfterOursSurvivesTheEndsAndKeepsTheDllLoaded)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    chainLaterProcedure();
    send(WM_APP);
    EXPECT_TRUE(fake.loadedPaths.empty()) << "a loader call inside a window message";
    grBufferSwap(0);
    ASSERT_EQ(fake.loadedPaths, (std::vector<std::string>{fake.ownModulePath}))
        << "a chain through ours must keep this DLL loaded";

    grSstWinClose();
    DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr);

    EXPECT_EQ(fake.procedures[kWindow], reinterpret_cast<LONG>(&laterProcedure)) << "their chain was cut";
    fake.calls.clear();
    gameHeard.clear();
    laterHeard.clear();
    EXPECT_EQ(send(WM_PAINT), answerTo(WM_PAINT));
    EXPECT_EQ(send(WM_APP + 1, 5, 6), answerTo(WM_APP + 1));
    EXPECT_EQ(laterHeard.size(), 2u);
    ASSERT_EQ(gameHeard.size(), 2u);
    EXPECT_EQ(gameHeard[1].wParam, 5u);
    EXPECT_EQ(blits(), 0) << "painted after the close";
    EXPECT_EQ(fake.loadedPaths.size(), 1u) << "one reference, taken once";

    // Ours is still in that window's chain: it is not chained a second time.
    fake.calls.clear();
    ASSERT_EQ(open(kWindow), 1u);
    EXPECT_EQ(countCalls("SetWindowLongA"), 0);
    grBufferSwap(0);
    EXPECT_EQ(blits(), 1) << "its frames are still shown at the swaps";
}

TEST_F(WindowProcedureTest, AnUnloadBeforeALaterSubclassWasSeenLeavesItsChainWhole)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    // Set after ours, and no message has passed through it to ours yet.
    chainLaterProcedure();

    // Unlike the test before, no message has told our procedure of the later one. The unload has
    // to find out from the window itself that its own procedure is no longer the foremost.
    DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr);

    EXPECT_EQ(fake.procedures[kWindow], reinterpret_cast<LONG>(&laterProcedure)) << "their chain was cut";
    fake.calls.clear();
    gameHeard.clear();
    laterHeard.clear();
    EXPECT_EQ(send(WM_PAINT), answerTo(WM_PAINT));
    EXPECT_EQ(send(WM_APP + 1, 5, 6), answerTo(WM_APP + 1));
    EXPECT_EQ(laterHeard.size(), 2u);
    ASSERT_EQ(gameHeard.size(), 2u);
    EXPECT_EQ(gameHeard[1].wParam, 5u);
    EXPECT_EQ(gameHeard[1].lParam, 6);
    EXPECT_EQ(blits(), 0) << "painted after the unload";

    // It takes itself out again, putting back what it saved: ours.
    fake.procedures[kWindow] = laterPrevious;
    gameHeard.clear();
    // The message now meets our procedure first, with the session long ended. It must still know
    // the game's procedure and pass the message to it.
    EXPECT_EQ(send(WM_APP + 2, 7, 8), answerTo(WM_APP + 2));
    ASSERT_EQ(gameHeard.size(), 1u);
    EXPECT_EQ(gameHeard[0].wParam, 7u);
    EXPECT_EQ(blits(), 0);
}

TEST_F(WindowProcedureTest, AChainThatCannotKeepTheDllLoadedStaysWholeThroughTheCloseAndTheUnload)
{
    // A path that does not fit is not loaded cut short.
    fake.ownModulePath = std::string(MAX_PATH + 10, 'x');
    ASSERT_EQ(openWindowed(320, 200), 1u);
    chainLaterProcedure();
    send(WM_APP);
    grSstWinClose();

    EXPECT_TRUE(fake.loadedPaths.empty());
    EXPECT_EQ(fake.procedures[kWindow], reinterpret_cast<LONG>(&laterProcedure)) << "their chain was cut";
    DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr);
    gameHeard.clear();
    EXPECT_EQ(send(WM_APP + 1, 5, 6), answerTo(WM_APP + 1));
    ASSERT_EQ(gameHeard.size(), 1u);
    EXPECT_EQ(gameHeard[0].wParam, 5u);
    EXPECT_EQ(gameHeard[0].lParam, 6);
}

TEST_F(WindowProcedureTest, OnlyAWindowOfTheOpeningThreadIsChained)
{
    // One more than the current thread's number, so the window belongs to some other thread.
    fake.windowThread = kFakeCurrentThread + 1;
    ASSERT_EQ(openWindowed(320, 200), 1u);
    EXPECT_TRUE(gameProcedureIsTheWindowsOwn());
    EXPECT_EQ(countCalls("SetWindowLongA"), 0);
    fake.calls.clear();
    grBufferSwap(0);
    // The swaps show frames without the chain. What an unchained window goes without is the
    // handling of its messages, such as a repaint between swaps.
    EXPECT_EQ(blits(), 1);
}

TEST_F(WindowProcedureTest, TheDisplayIsLookedAtEveryFrameWhereNoDisplayChangeIsSeen)
{
    const struct {
        const char* what;
        void (*arrange)();
        bool chained;
        int looksAFrame;
    } cases[] = {
        {"a top-level window, chained", [] {}, true, 0},
        // Windows sends WM_DISPLAYCHANGE to top-level windows only. The look
        // asks the depth itself once a second (surface tests).
        {"a child window, chained", [] { fake.styles[kWindow] = WS_CHILD | WS_VISIBLE; }, true, 1},
        {"another thread's window, not chained", [] { fake.windowThread = kFakeCurrentThread + 1; }, false, 1},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        sample.arrange();
        ASSERT_EQ(openWindowed(320, 200), 1u);
        EXPECT_EQ(gameProcedureIsTheWindowsOwn(), !sample.chained);
        fake.calls.clear();
        grBufferSwap(0);
        EXPECT_EQ(blits(), 1);
        EXPECT_EQ(countCalls("GetDeviceCaps"), sample.looksAFrame);
    }
}

TEST_F(WindowProcedureTest, AUnicodeWindowIsChainedThroughTheWideForms)
{
    fake.unicodeWindows.push_back(kWindow);
    ASSERT_EQ(openWindowed(320, 200), 1u);
    EXPECT_FALSE(gameProcedureIsTheWindowsOwn());
    // A Unicode window has to be handled with the wide forms throughout. Through the ANSI ones
    // Windows would treat it as an ANSI window and convert the text in its messages.
    EXPECT_EQ(countCalls("SetWindowLongA"), 0);
    EXPECT_EQ(countCalls("SetWindowLongW"), 1);
    fake.calls.clear();
    EXPECT_EQ(send(WM_APP, 1, 2), answerTo(WM_APP));
    EXPECT_EQ(countCalls("CallWindowProcW"), 1);
    grSstWinClose();
    EXPECT_TRUE(gameProcedureIsTheWindowsOwn());
    // The calls were cleared after the open, so this covers the message and the close: the game's
    // procedure goes back through the wide form too.
    EXPECT_EQ(countCalls("SetWindowLongA"), 0);
}

TEST_F(WindowProcedureTest, APaintShowsTheHeldFrameAfterTheGamesOwnFromTheBitmapAlone)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    fake.calls.clear();
    send(WM_PAINT);
    EXPECT_EQ(blits(), 0) << "no frame is held before the first swap";

    grBufferSwap(0);
    // The frame is 320 x 200. A client of 640 x 400 is twice that and 500 x 200 has another shape,
    // yet both are expected to end in one BitBlt and not a StretchBlt.
    const struct {
        const char* what;
        RECT client;
        const char* blit;
    } paints[] = {
        {"at the frame's size", {0, 0, 320, 200}, "BitBlt"},
        {"resized", {0, 0, 640, 400}, "BitBlt"},
        {"another shape", {0, 0, 500, 200}, "BitBlt"},
        {"minimised", {0, 0, 0, 0}, nullptr},
    };
    for (const auto& paint : paints) {
        SCOPED_TRACE(paint.what);
        fake.clientRect = paint.client;
        fake.calls.clear();
        gameHeard.clear();
        send(WM_PAINT);

        ASSERT_EQ(gameHeard.size(), 1u);
        // A paint may come at any time between swaps, so it shows the frame already held and does
        // not read the board again.
        EXPECT_EQ(countCalls("grLfbReadRegion"), 0);
        EXPECT_EQ(countCalls("GdiFlush"), 0);
        EXPECT_EQ(countCalls("GetDeviceCaps"), 0) << "the depth is known from the open";
        // A minimised window has an empty client area. The game still hears the paint, but there
        // is nowhere to show a frame.
        if (paint.blit == nullptr) {
            EXPECT_EQ(blits(), 0);
            continue;
        }
        EXPECT_EQ(blits(), 1);
        EXPECT_EQ(countCalls(paint.blit), 1);
        EXPECT_EQ(countCalls("GetDC"), countCalls("ReleaseDC"));
    }
    EXPECT_EQ(fake.strayDeletions, 0);
}

TEST_F(WindowProcedureTest, ASwapInsideTheGamesPaintIsTheOnlyBlitOfThatPaint)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    // The game draws from inside its paint handler, so the swap's blit comes before our procedure
    // gets control back.
    gamePaint = [] { grBufferSwap(0); };
    fake.calls.clear();

    send(WM_PAINT);
    send(WM_PAINT);

    EXPECT_EQ(countCalls("grLfbReadRegion"), 2);
    // Two paints with one swap in each give two blits. Were the held frame shown again after the
    // game's procedure returned, there would be four.
    EXPECT_EQ(blits(), 2) << "one blit a paint";
}

TEST_F(WindowProcedureTest, AReopenInsideTheGamesPaintLeavesEveryLaterPaintShowingTheFrame)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    // The session is replaced while our procedure is still waiting for the game's to return.
    // Whatever it noted for the running paint must not be left standing in the new session.
    gamePaint = [] { ASSERT_EQ(open(kWindow), 1u); };
    send(WM_PAINT);
    // The hook comes off so that the paints below do not reopen again.
    gamePaint = nullptr;
    grBufferSwap(0);

    // Repeated, so that a state which goes wrong only after the first paint is caught as well.
    for (int paint = 0; paint < 3; ++paint) {
        SCOPED_TRACE(paint);
        fake.calls.clear();
        send(WM_ERASEBKGND, 0xE0E0);
        send(WM_PAINT);
        EXPECT_EQ(countCalls("ExcludeClipRect"), 1);
        EXPECT_EQ(blits(), 1);
    }
}

// On a palette display the present's RealizePalette may change the system
// palette, and Windows then sends WM_PALETTECHANGED to every top-level
// window at once: the game's own handler runs inside our present, on this
// thread. Whatever it does there, our present goes on with nothing it no
// longer holds: no blit from a DC that is gone, and no palette of ours
// deleted while a DC still has it selected.
struct PaletteChangeWatch {
    bool sent;
    int blitsFromDeadDCs;
    int selectedPaletteDeletions;
    // Blits of a surface into a DC of a window it is not for.
    int blitsIntoAnotherWindow;
};

// The window the fake's GetDC gave this DC for, latest first.
HWND windowOfDC(std::uintptr_t deviceContext)
{
    for (auto call = fake.calls.rbegin(); call != fake.calls.rend(); ++call) {
        if (call->name == "GetDC" && call->arguments.size() > 1 && call->arguments[1] == deviceContext) {
            return reinterpret_cast<HWND>(call->arguments[0]);
        }
    }
    return nullptr;
}
PaletteChangeWatch paletteWatch;

void sendPaletteChangeAtRealize(const char* name)
{
    std::string call = name;
    const std::vector<std::uintptr_t>& arguments = fake.calls.back().arguments;
    if (call == "RealizePalette" && !paletteWatch.sent) {
        paletteWatch.sent = true;
        reinterpret_cast<WNDPROC>(fake.procedures[kWindow])(kWindow, WM_PALETTECHANGED, word(kWindow), 0);
    } else if (call == "BitBlt" || call == "StretchBlt") {
        auto source = fake.liveObjects.find(arguments[5]);
        paletteWatch.blitsFromDeadDCs += source == fake.liveObjects.end() || source->second != 'M' ? 1 : 0;
        WindowSurface* surface = windowState.surface;
        paletteWatch.blitsIntoAnotherWindow +=
            surface == nullptr || windowOfDC(arguments[0]) != surface->window() ? 1 : 0;
    } else if (call == "DeleteObject") {
        for (const auto& state : fake.dcState) {
            paletteWatch.selectedPaletteDeletions += state.second.palette == arguments[0] ? 1 : 0;
        }
    }
}

TEST_F(WindowProcedureTest, WhatTheGameDoesInItsPaletteMessageInsideOurPresentLeavesThePresentSound)
{
    struct Handler {
        const char* what;
        void (*arrange)();
        HWND reopenedOnto;  // null: closed only
    };
    const Handler handlers[] = {
        {"closes Glide", [] { grSstWinClose(); }, nullptr},
        {"closes and opens again onto the window",
         [] {
             grSstWinClose();
             ASSERT_EQ(open(kWindow), 1u);
         },
         kWindow},
        {"closes and opens again onto another window",
         [] {
             grSstWinClose();
             ASSERT_EQ(open(kOtherWindow), 1u);
         },
         kOtherWindow},
    };
    const Arrangement presents[] = {
        {"a swap", [] { grBufferSwap(0); }},
        {"a paint", [] { send(WM_PAINT); }},
    };
    for (bool ownDC : {false, true}) {
        for (const Arrangement& present : presents) {
            for (const Handler& handler : handlers) {
                SCOPED_TRACE(testing::Message() << present.what << " whose palette message " << handler.what
                                                << (ownDC ? ", own DC" : ", common DC"));
                startAfresh();
                SetUp();
                fake.bitsPerPixel = 8;
                fake.paletteDevice = true;
                fake.ownDC = ownDC;
                ASSERT_EQ(openWindowed(320, 200), 1u);
                fake.liveWindows.push_back(kOtherWindow);
                grBufferSwap(0);
                paletteWatch = PaletteChangeWatch{};
                gamePaletteChanged = handler.arrange;
                // Ours changes the system palette at the next realize, as it
                // does once another palette was realized since: the message comes.
                fake.atCall = sendPaletteChangeAtRealize;

                present.arrange();

                fake.atCall = nullptr;
                gamePaletteChanged = nullptr;
                ASSERT_TRUE(paletteWatch.sent);
                EXPECT_EQ(paletteWatch.blitsFromDeadDCs, 0);
                EXPECT_EQ(paletteWatch.selectedPaletteDeletions, 0) << "a palette deleted while selected";
                EXPECT_EQ(paletteWatch.blitsIntoAnotherWindow, 0) << "a surface shown in a window not its own";
                EXPECT_EQ(fake.dcState[kOwnDC].palette, kStockPalette) << "the own DC keeps a palette of ours";
                EXPECT_EQ(countCalls("GetDC"), countCalls("ReleaseDC"));
                // The close did what a close does; a reopen left a session that shows its frames.
                bool reopened = windowState.surface != nullptr;
                EXPECT_EQ(reopened, handler.reopenedOnto != nullptr);
                EXPECT_EQ(gameProcedureIsTheWindowsOwn(), handler.reopenedOnto != kWindow);
                if (handler.reopenedOnto != nullptr) {
                    EXPECT_FALSE(gameProcedureIsTheWindowsOwn(handler.reopenedOnto));
                }
                if (reopened) {
                    fake.calls.clear();
                    grBufferSwap(0);
                    EXPECT_EQ(blits(), 1);
                }
                grSstWinClose();
                EXPECT_TRUE(fake.liveObjects.empty());
                EXPECT_EQ(fake.strayDeletions, 0);
            }
        }
    }
}

TEST_F(WindowProcedureTest, TheGamesEraseIsClippedAwayOnlyWhileAFrameIsHeld)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    // For WM_ERASEBKGND the wParam is the device context to erase, so this value must turn up
    // again in the clipping calls.
    const WPARAM paintDC = 0xE0E0;
    send(WM_ERASEBKGND, paintDC);
    EXPECT_EQ(countCalls("ExcludeClipRect"), 0) << "nothing to show yet: the game's brush may paint";

    grBufferSwap(0);
    fake.calls.clear();
    gameHeard.clear();
    EXPECT_EQ(send(WM_ERASEBKGND, paintDC), answerTo(WM_ERASEBKGND));
    ASSERT_EQ(gameHeard.size(), 1u);
    EXPECT_EQ(gameHeard[0].wParam, paintDC);
    ASSERT_EQ(countCalls("ExcludeClipRect"), 1);
    // The client is as large as the frame, so the whole of 0, 0 to 320, 200 is kept from the
    // game's brush. Otherwise the background would flash up between two showings of the frame.
    EXPECT_EQ(callsNamed("ExcludeClipRect")[0].arguments, (Words{paintDC, 0, 0, 320, 200}));
    ASSERT_EQ(countCalls("RestoreDC"), 1);
    EXPECT_EQ(callsNamed("SaveDC")[0].arguments, (Words{paintDC}));
    // The context belongs to the paint and not to us, so the clipping is undone by going back to
    // the saved level after the game's procedure has run.
    EXPECT_EQ(callsNamed("RestoreDC")[0].arguments, (Words{paintDC, 1}));
}

TEST_F(WindowProcedureTest, AResizeRepaintsTheWholeClientUnlessMinimised)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    fake.calls.clear();
    // The client is resized before the message is sent, as Windows does it, since the size may be
    // read from the window.
    fake.clientRect = RECT{0, 0, 640, 400};
    send(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 400));
    ASSERT_EQ(countCalls("InvalidateRect"), 1);
    // A null rectangle means the whole client, not just the newly uncovered part, because the
    // picture's scale changes everywhere. FALSE asks for no erase before the repaint.
    EXPECT_EQ(callsNamed("InvalidateRect")[0].arguments, (Words{word(kWindow), 0, FALSE}));

    fake.calls.clear();
    fake.clientRect = RECT{0, 0, 0, 0};
    send(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(countCalls("InvalidateRect"), 0);
}

TEST_F(WindowProcedureTest, ADisplayChangeMakesThePictureForTheNewDepthAtOnce)
{
    // A Voodoo Graphics: its gamma picture wants a 32-bit bitmap at 24 bits.
    fake.queryResult = 1;
    fake.queryWords = oneBoardQuery(0, 1);
    std::uint32_t configuration[64] = {};
    ASSERT_EQ(grSstQueryHardware(configuration), 1u);
    ASSERT_EQ(openWindowed(64, 48), 1u);
    grBufferSwap(0);
    ASSERT_TRUE(windowState.surface->truecolour());
    // The handle is kept to check further down that the old bitmap was deleted and not just
    // replaced.
    HBITMAP before = windowState.surface->bitmap();

    fake.bitsPerPixel = 16;
    fake.calls.clear();
    send(WM_DISPLAYCHANGE, 16, MAKELPARAM(1024, 768));

    EXPECT_FALSE(windowState.surface->truecolour()) << "the next swap or paint would show the old depth";
    EXPECT_EQ(fake.liveObjects.count(word(before)), 0u);
    // The picture is made anew from the held frame for the repaint.
    std::uint16_t frameRow[64];
    std::uint16_t pictureRow[64];
    // The expected picture is built from the last of the 48 rows, row 47, put through the same
    // gamma tables.
    for (int x = 0; x < 64; ++x) {
        frameRow[x] = boardPixel(x, 47);
    }
    convertRowTo565(frameRow, pictureRow, 64, *windowGammaTables());
    const auto* shown =
        reinterpret_cast<const std::uint16_t*>(fake.dibMemory.at(word(windowState.surface->bitmap())).bytes.get());
    // A row of 64 pixels at 16 bits is 128 bytes, a multiple of four, so the bitmap has no padding
    // and row 47 starts 47 * 64 = 3008 pixels in.
    EXPECT_TRUE(std::equal(pictureRow, pictureRow + 64, shown + 47 * 64));
    fake.calls.clear();
    grBufferSwap(0);
    EXPECT_EQ(countCalls("GetDeviceCaps"), 0) << "chained, the depth is not asked per frame";
    grSstWinClose();
    EXPECT_TRUE(fake.liveObjects.empty());
    EXPECT_EQ(fake.strayDeletions, 0);
}

TEST_F(WindowProcedureTest, ADisplayChangeWhoseDCCannotBeHadIsFollowedOnceOneCan)
{
    ASSERT_EQ(openWindowed(64, 48), 1u);
    grBufferSwap(0);
    ASSERT_EQ(windowState.surface->display().bitsPerPixel, 24);
    ASSERT_EQ(windowState.surface->palette(), nullptr);

    // Windows 9x's five common DCs are all out.
    fake.bitsPerPixel = 8;
    fake.paletteDevice = true;
    fake.getDCFails = true;
    send(WM_DISPLAYCHANGE, 8, MAKELPARAM(1024, 768));
    EXPECT_EQ(windowState.surface->display().bitsPerPixel, 24) << "no DC was taken as a depth of 0";

    fake.getDCFails = false;
    fake.calls.clear();
    // A chained window is normally not asked for its depth at a swap. Here the change was heard
    // but could not be followed, so this swap has to catch up before it shows the frame.
    grBufferSwap(0);
    EXPECT_EQ(windowState.surface->display().bitsPerPixel, 8);
    EXPECT_NE(windowState.surface->palette(), nullptr) << "an 8-bit desktop shown without the halftone palette";
    EXPECT_EQ(blits(), 1);
    grSstWinClose();
    EXPECT_TRUE(fake.liveObjects.empty());
    EXPECT_EQ(fake.strayDeletions, 0);
}

TEST_F(WindowProcedureTest, APresentWhoseDCCannotBeHadShowsNothingAndKeepsTheDepth)
{
    // Not chained: the depth is asked at every frame.
    fake.windowThread = kFakeCurrentThread + 1;
    fake.bitsPerPixel = 16;
    ASSERT_EQ(openWindowed(64, 48), 1u);
    ASSERT_FALSE(windowState.surface->truecolour());
    fake.calls.clear();

    fake.getDCFails = true;
    grBufferSwap(0);
    EXPECT_EQ(blits(), 0);
    fake.getDCFails = false;
    grBufferSwap(0);

    EXPECT_EQ(countCalls("CreateDIBSection"), 0) << "the bitmap was made again for a depth of 0";
    EXPECT_FALSE(windowState.surface->truecolour());
    EXPECT_EQ(blits(), 1);
    // A failed GetDC is counted as a call too, but there is nothing to release for it, hence the
    // difference of one.
    EXPECT_EQ(countCalls("GetDC"), countCalls("ReleaseDC") + 1) << "the one DC not had is not given back";
}

TEST_F(WindowProcedureTest, TheWindowsDestructionEndsTheChainWithNothingToPutBack)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    // WM_NCDESTROY is the last message a window gets, so this is the last moment for our procedure
    // to forget the window. After it the handle is dead, and the close must not write to it.
    send(WM_NCDESTROY);
    fake.liveWindows.clear();
    fake.calls.clear();

    grSstWinClose();

    EXPECT_EQ(countCalls("SetWindowLongA"), 0);
    EXPECT_TRUE(fake.loadedPaths.empty());
}

// A runtime that draws through OpenGL or Direct3D may chain a procedure of
// its own in front of the window's at its open, and put back the one it
// replaced at its close or shutdown.
LONG runtimeReplaced = 0;

LRESULT CALLBACK runtimeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return reinterpret_cast<WNDPROC>(runtimeReplaced)(window, message, wParam, lParam);
}

void runtimeChainsItselfAtItsOpen(const char* name)
{
    std::string call = name;
    if (call == "grSstWinOpen") {
        runtimeReplaced = fake.procedures[kWindow];
        fake.procedures[kWindow] = reinterpret_cast<LONG>(&runtimeProcedure);
    } else if ((call == "grSstWinClose" || call == "grGlideShutdown") && runtimeReplaced != 0) {
        fake.procedures[kWindow] = runtimeReplaced;
        runtimeReplaced = 0;
    }
}

TEST_F(WindowProcedureTest, ARuntimeThatChainsItselfInAtItsOpenLeavesEverySessionOnTheWindowItsRepaints)
{
    const Arrangement ends[] = {
        {"a close", [] { grSstWinClose(); }},
        {"grGlideShutdown", [] { grGlideShutdown(); }},
    };
    for (const Arrangement& end : ends) {
        SCOPED_TRACE(end.what);
        startAfresh();
        SetUp();
        runtimeReplaced = 0;
        fake.atCall = runtimeChainsItselfAtItsOpen;
        for (int session = 1; session <= 2; ++session) {
            SCOPED_TRACE(testing::Message() << "session " << session);
            ASSERT_EQ(openWindowed(320, 200), 1u);
            EXPECT_EQ(fake.procedures[kWindow], reinterpret_cast<LONG>(chainedProcedure())) << "not chained";
            grBufferSwap(0);
            fake.calls.clear();
            gameHeard.clear();
            EXPECT_EQ(send(WM_PAINT), answerTo(WM_PAINT));
            EXPECT_EQ(gameHeard.size(), 1u);
            EXPECT_EQ(blits(), 1) << "the held frame is not painted again";

            end.arrange();

            EXPECT_TRUE(gameProcedureIsTheWindowsOwn());
        }
        fake.atCall = nullptr;
        EXPECT_TRUE(fake.loadedPaths.empty()) << "kept the DLL loaded for a chain that was undone";
    }
}

// A game that puts its own procedure back itself, cutting ours out: nothing
// calls ours any more, so nothing of ours is left in the chain.
TEST_F(WindowProcedureTest, AGameThatPutsItsOwnProcedureBackLeavesOursTakenOut)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    fake.procedures[kWindow] = kGameProcedure;

    grSstWinClose();

    EXPECT_TRUE(fake.loadedPaths.empty()) << "kept the DLL loaded for a chain that was undone";
    ASSERT_EQ(openWindowed(320, 200), 1u);
    EXPECT_EQ(fake.procedures[kWindow], reinterpret_cast<LONG>(chainedProcedure())) << "not chained again";
}

TEST_F(WindowProcedureTest, TheReferenceAChainInFrontWantsIsTakenAtTheGamesNextGlideCallNotInAMessage)
{
    const Arrangement nextCalls[] = {
        {"a swap", [] { grBufferSwap(0); }},
        {"a front-buffer read",
         [] {
             std::uint16_t pixel = 0;
             frontBufferReadRegion(kFrontBuffer, 0, 0, 1, 1, 2, &pixel);
         }},
        {"a reopen", [] { ASSERT_EQ(open(kWindow), 1u); }},
        {"a close", [] { grSstWinClose(); }},
        {"grGlideShutdown", [] { grGlideShutdown(); }},
    };
    for (const Arrangement& next : nextCalls) {
        SCOPED_TRACE(next.what);
        startAfresh();
        SetUp();
        ASSERT_EQ(openWindowed(320, 200), 1u);
        grBufferSwap(0);
        chainLaterProcedure();
        fake.calls.clear();
        for (UINT message : {static_cast<UINT>(WM_APP), static_cast<UINT>(WM_PAINT), static_cast<UINT>(WM_SIZE)}) {
            send(message);
        }
        EXPECT_EQ(countCalls("LoadLibraryA"), 0) << "a loader call inside a window message";

        next.arrange();

        EXPECT_EQ(fake.loadedPaths, (std::vector<std::string>{fake.ownModulePath}));
        grSstWinClose();
        EXPECT_EQ(fake.loadedPaths.size(), 1u) << "one reference, taken once";
        EXPECT_EQ(fake.procedures[kWindow], reinterpret_cast<LONG>(&laterProcedure)) << "their chain was cut";
    }
}

TEST_F(WindowProcedureTest, AWindowWhoseProcedureCannotBeGivenBackGoesOnReachingTheGame)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    const LONG ours = reinterpret_cast<LONG>(chainedProcedure());
    fake.refusingWindows.push_back(kWindow);
    grSstWinClose();
    ASSERT_EQ(fake.procedures[kWindow], ours);
    // Another session's close, which takes the slot of the window ours was
    // last taken out of.
    fake.liveWindows.push_back(kOtherWindow);
    ASSERT_EQ(open(kOtherWindow), 1u);
    grSstWinClose();
    ASSERT_TRUE(gameProcedureIsTheWindowsOwn(kOtherWindow));

    fake.calls.clear();
    gameHeard.clear();
    EXPECT_EQ(send(WM_APP + 1, 5, 6), answerTo(WM_APP + 1));
    EXPECT_EQ(send(WM_PAINT), answerTo(WM_PAINT));
    ASSERT_EQ(gameHeard.size(), 2u);
    EXPECT_EQ(gameHeard[0].wParam, 5u);
    EXPECT_EQ(gameHeard[0].lParam, 6);
    EXPECT_EQ(blits(), 0) << "painted after the close";
    DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr);
    gameHeard.clear();
    EXPECT_EQ(send(WM_APP + 2, 7, 8), answerTo(WM_APP + 2));
    ASSERT_EQ(gameHeard.size(), 1u);
    EXPECT_EQ(gameHeard[0].wParam, 7u);
}

TEST_F(WindowProcedureTest, AMessageAlreadyOnItsWayToOursAtTheCloseReachesTheGamesProcedure)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    // What a sender read from the window just before the close.
    auto onItsWay = reinterpret_cast<WNDPROC>(fake.procedures[kWindow]);
    grSstWinClose();
    ASSERT_TRUE(gameProcedureIsTheWindowsOwn());

    fake.calls.clear();
    gameHeard.clear();
    EXPECT_EQ(onItsWay(kWindow, WM_PAINT, 0, 0), answerTo(WM_PAINT));
    EXPECT_EQ(onItsWay(kWindow, WM_APP + 3, 9, 10), answerTo(WM_APP + 3));
    ASSERT_EQ(gameHeard.size(), 2u);
    EXPECT_EQ(gameHeard[1].wParam, 9u);
    EXPECT_EQ(gameHeard[1].lParam, 10);
    EXPECT_EQ(blits(), 0) << "painted after the close";
}

// A subclass the game sets after ours on each of several windows.
std::map<HWND, LONG> laterPreviousOf;

LRESULT CALLBACK laterProcedureOfEach(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    laterHeard.push_back(HeardMessage{window, message, wParam, lParam});
    return reinterpret_cast<WNDPROC>(laterPreviousOf[window])(window, message, wParam, lParam);
}

TEST_F(WindowProcedureTest, OnceEveryLinkLeftInFrontOfASubclassIsTakenTheNextWindowIsNotChainedAndNoMessageIsLost)
{
    scriptWindow(RECT{100, 100, 428, 327}, RECT{0, 0, 320, 200});
    laterPreviousOf.clear();
    std::vector<HWND> stranded;
    for (int index = 0; index < kStrandedLinks; ++index) {
        HWND window = reinterpret_cast<HWND>(0x7000 + 0x10 * index);
        fake.liveWindows.push_back(window);
        fake.procedures[window] = kGameProcedure;
        // The reopen onto the next window leaves ours in front of the last.
        ASSERT_EQ(open(window), 1u);
        ASSERT_EQ(fake.procedures[window], reinterpret_cast<LONG>(chainedProcedure()));
        laterPreviousOf[window] = fake.procedures[window];
        fake.procedures[window] = reinterpret_cast<LONG>(&laterProcedureOfEach);
        stranded.push_back(window);
    }
    grSstWinClose();

    fake.calls.clear();
    ASSERT_EQ(open(kWindow), 1u);
    EXPECT_TRUE(gameProcedureIsTheWindowsOwn()) << "chained where ours could not be left in place";
    grBufferSwap(0);
    EXPECT_EQ(blits(), 1) << "its frames are still shown at the swaps";
    for (int unloaded = 0; unloaded < 2; ++unloaded) {
        SCOPED_TRACE(unloaded != 0 ? "after the unload" : "loaded");
        for (HWND window : stranded) {
            gameHeard.clear();
            laterHeard.clear();
            EXPECT_EQ(send(WM_APP + 4, word(window), 3, window), answerTo(WM_APP + 4));
            ASSERT_EQ(gameHeard.size(), 1u);
            EXPECT_EQ(gameHeard[0].window, window);
            EXPECT_EQ(gameHeard[0].wParam, word(window));
            EXPECT_EQ(laterHeard.size(), 1u);
        }
        DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr);
    }
}

// A game that restarts its renderer inside a window message ours finishes:
// our DLL unloaded, loaded again and the screen opened again, all inside the
// game's procedure. The message, begun under the first load, must not be
// finished by the second's code.
std::size_t callsWhenTheGameReturned = 0;

TEST_F(WindowProcedureTest, AMessageBegunUnderOneLoadIsNotFinishedByTheNext)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(0);
    gameDisplayChange = [] {
        DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr);
        // The fresh image of the next load.
        makeSurfaceGuard();
        makeProcedureLinkGuard();
        windowState = kWindowStateAtLoad;
        windowGamma = WindowGamma{};
        windowChain = WindowChain{};
        ASSERT_EQ(open(kWindow), 1u);
        grBufferSwap(0);
        callsWhenTheGameReturned = fake.calls.size();
    };
    fake.bitsPerPixel = 16;

    EXPECT_EQ(send(WM_DISPLAYCHANGE, 16, MAKELPARAM(1024, 768)), answerTo(WM_DISPLAYCHANGE));

    gameDisplayChange = nullptr;
    ASSERT_EQ(fake.procedures[kWindow], reinterpret_cast<LONG>(chainedProcedure())) << "the reopen chained nothing";
    std::vector<FakeCall> after(fake.calls.begin() + callsWhenTheGameReturned, fake.calls.end());
    EXPECT_TRUE(after.empty()) << after.size() << " calls after the game's procedure returned, the first "
                               << (after.empty() ? "" : after[0].name);
    // The second load's own messages are finished by it.
    fake.calls.clear();
    send(WM_DISPLAYCHANGE, 16, MAKELPARAM(1024, 768));
    EXPECT_GT(countCalls("GetDeviceCaps"), 0);
}

// A game that catches exceptions around its message dispatch, and one of its
// window's messages that raises: inside the game's procedure, or inside our
// finish (the game's palette message, sent on the same thread by the
// present's RealizePalette on a 256-colour desktop).
TEST_F(WindowProcedureTest, AnExceptionThroughAMessageLeavesNothingThatStopsTheUnload)
{
    const struct {
        const char* what;
        UINT raisedIn;
        UINT sent;
        WPARAM wParam;
        bool paletteDesktop;
    } cases[] = {
        {"the game's paint", WM_PAINT, WM_PAINT, 0, false},
        {"the game's erase", WM_ERASEBKGND, WM_ERASEBKGND, 0xE0E0, false},
        {"the game's resize", WM_SIZE, WM_SIZE, SIZE_RESTORED, false},
        {"the game's display change", WM_DISPLAYCHANGE, WM_DISPLAYCHANGE, 24, false},
        {"the game's palette message inside our paint's present", WM_PALETTECHANGED, WM_PAINT, 0, true},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        SetUp();
        fake.bitsPerPixel = sample.paletteDesktop ? 8 : 24;
        fake.paletteDevice = sample.paletteDesktop;
        ASSERT_EQ(openWindowed(320, 200), 1u);
        grBufferSwap(0);
        paletteWatch = PaletteChangeWatch{};
        fake.atCall = sample.paletteDesktop ? sendPaletteChangeAtRealize : nullptr;
        gameRaisesAt = sample.raisedIn;
        static UINT sent;
        static WPARAM sentWord;
        sent = sample.sent;
        sentWord = sample.wParam;

        bool caught = callCatchingGameException([](void*) { send(sent, sentWord); }, nullptr);

        fake.atCall = nullptr;
        gameRaisesAt = 0;
        ASSERT_TRUE(caught);
        gameHeard.clear();
        EXPECT_EQ(send(WM_APP, 1, 2), answerTo(WM_APP));
        EXPECT_EQ(gameHeard.size(), 1u);
        DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr);
        EXPECT_EQ(windowState.surface, nullptr) << "the unload waited for a message it took to be inside";
        EXPECT_TRUE(gameProcedureIsTheWindowsOwn());
    }
}

}  // namespace
