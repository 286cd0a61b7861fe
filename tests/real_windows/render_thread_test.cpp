// A game that opens Glide on its window's thread and drives it from a
// render thread, held inside the runtime while the window's thread paints,
// or unloading and closing there while the window's thread has messages.
// Each case runs in a process of its own: the faults it looks for corrupt
// the heap or fault inside our DLL.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "child_run.h"

namespace {

struct RenderThreadCase {
    const char* caseName;
    const char* what;
};

// Each case's child notes "all held" once every check it makes has held.
template <std::size_t count>
void expectEachCaseHolds(const RenderThreadCase (&cases)[count])
{
    for (const RenderThreadCase& sample : cases) {
        SCOPED_TRACE(sample.what);
        ChildRun run = runChildBeside("render_thread_child.exe", sample.caseName);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0u) << run.noted;
        EXPECT_NE(run.noted.find("all held\n"), std::string::npos) << run.noted;
    }
}

TEST(RenderThread, APaintOnTheWindowsThreadNeitherFreesNorEntersWhatTheRenderThreadIsUsing)
{
    const RenderThreadCase cases[] = {
        {"truecolour-to-16", "the render thread inside a read, a child window painted at 16 bits"},
        {"16-to-truecolour", "the render thread inside a read, a child window painted at 32 bits"},
        {"front-rendering-paint", "the render thread drawing into the front buffer, the window painted"},
        {"loader-drawing-paint",
         "the window's thread rendering into the front buffer, a loader thread inside a triangle, a paint"},
        {"loader-texture-paint",
         "the window's thread rendering into the front buffer, a loader thread inside a texture download, a paint"},
    };
    expectEachCaseHolds(cases);
}

// Neither an unload nor a close on the render thread may leave the
// window's thread in code that is gone, or lose a message of the game's.
TEST(RenderThread, AnUnloadOrACloseThereKeepsEveryMessageOfTheWindowsThreadWhole)
{
    const RenderThreadCase cases[] = {
        {"unload-while-inside", "the render thread unloading while the window's thread is inside our procedure"},
        {"close-while-messages-stream", "the render thread closing while another thread sends messages"},
    };
    expectEachCaseHolds(cases);
}

// On a 256-colour desktop our present realizes its palette, and Windows may
// then send WM_PALETTECHANGED to every top-level window and wait for them:
// neither the window's thread, busy with a paint, nor the game's own
// handler, run inside the present, may be hurt by it or stall the swap.
TEST(RenderThread, APaletteMessageSentFromInsideOurPresentNeitherStallsNorHurtsIt)
{
    const RenderThreadCase cases[] = {
        {"palette-change-during-paint", "the render thread's swap sending it while the window's thread paints"},
        {"close-in-palette-change", "the game closing Glide in its handler, inside the present of its swap"},
    };
    expectEachCaseHolds(cases);
}

}  // namespace
