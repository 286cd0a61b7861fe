#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "box_watcher.h"
#include "entry_table.h"
#include "module_lookup.h"
#include "runtime_placement.h"
#include "standin_control.h"

namespace {

constexpr char kLoadErrorCaption[] = "Error loading Velvanta";
constexpr char kNotFound[] = "glide2x.dll not found in windows or system directories.";

// A row with a box text expects a refused load and its runtimeUsed is not read; a row without one
// expects success and its standinStateWhileBoxShown is not read.
struct PlacementCase {
    const char* description;
    Runtime inWindows;
    Runtime inSystem;
    Folder loadedFrom;   // where the application's glide2x.dll (ours) is loaded from
    const char* boxText; // null: the load succeeds
    Folder runtimeUsed;  // the stand-in that must answer, when the load succeeds
    const char* standinStateWhileBoxShown;  // null: not looked at
};

const PlacementCase kCases[] = {
    {"runtime only in the Windows directory", Runtime::Standin, Runtime::None, Folder::BesideTest, nullptr,
     Folder::Windows, nullptr},
    {"runtime only in the System directory", Runtime::None, Runtime::Standin, Folder::BesideTest, nullptr,
     Folder::System, nullptr},
    {"runtime in both: the Windows copy wins", Runtime::Standin, Runtime::Standin, Folder::BesideTest, nullptr,
     Folder::Windows, nullptr},
    {"runtime in neither", Runtime::None, Runtime::None, Folder::BesideTest, kNotFound, Folder::Windows,
     nullptr},
    {"our own module in the Windows directory is passed over", Runtime::OurModule, Runtime::Standin,
     Folder::Windows, nullptr, Folder::System, nullptr},
    {"our own module in the System directory and no runtime", Runtime::None, Runtime::OurModule, Folder::System,
     kNotFound, Folder::Windows, nullptr},
    {"runtime without grHints", Runtime::StandinWithoutHints, Runtime::None, Folder::BesideTest,
     "Error loading symbol \"grHints\" from glide2x.dll", Folder::Windows, nullptr},
    {"Windows runtime without grHints is not passed over for a full System one", Runtime::StandinWithoutHints,
     Runtime::Standin, Folder::BesideTest, "Error loading symbol \"grHints\" from glide2x.dll", Folder::Windows,
     nullptr},
    {"runtime without grDrawPoint and gu3dfLoad: freed before the box", Runtime::None,
     Runtime::StandinWithoutDrawPoint3dfLoad, Folder::BesideTest,
     "Error loading symbol \"grDrawPoint\" from glide2x.dll", Folder::System, "detached"},
};

class BindingLoadTest : public ::testing::Test {
protected:
    // Runs before the test body and again for each case. It clears files and state left by an
    // earlier run that ended early, so a case without a runtime really starts without one.
    void SetUp() override
    {
        removePlacedRuntimes();
        clearStandinState();
    }
    void TearDown() override
    {
        // Unloading comes before the removal because Windows does not delete a DLL file that is
        // still mapped. All three paths are tried, since our DLL may have been loaded from any of
        // them.
        unloadCompletely(libraryPath(Folder::BesideTest));
        unloadCompletely(libraryPath(Folder::Windows));
        unloadCompletely(libraryPath(Folder::System));
        removePlacedRuntimes();
    }
};

// Calls one entry through our export and asks the stand-in at `runtimePath`
// whether that call reached it.
void expectCallReaches(HMODULE ours, const std::string& runtimePath)
{
    HMODULE runtime = loadedModule(runtimePath);
    // A failed ASSERT in this helper leaves only the helper; the calling case goes on to its
    // unload checks.
    ASSERT_NE(runtime, nullptr) << runtimePath << " is not loaded";
    auto reset = moduleFunction<StandinResetFunction>(runtime, "standinReset");
    auto count = moduleFunction<StandinCallCountFunction>(runtime, "standinCallCount");
    auto call = moduleFunction<StandinCallFunction>(runtime, "standinCall");
    auto glideInit = moduleFunction<void(__stdcall*)()>(ours, "_grGlideInit@0");
    ASSERT_TRUE(reset && count && call && glideInit);
    // The log is reset right before the call, so the count of one below covers this call alone and
    // the entry at 0 is the one to look at.
    reset();
    glideInit();
    StandinCall logged{};
    ASSERT_EQ(count(), 1);
    ASSERT_EQ(call(0, &logged), 1);
    EXPECT_EQ(logged.index, EntryIndex::grGlideInit);
}

TEST_F(BindingLoadTest, LoadFindsTheRuntimeOrRefusesWithTheRightBox)
{
    for (const PlacementCase& c : kCases) {
        SCOPED_TRACE(c.description);
        // The fixture runs SetUp only once per test, so the loop calls it, and TearDown at its
        // end, for each row.
        SetUp();
        std::string failure;
        ASSERT_TRUE(placeRuntime(Folder::Windows, c.inWindows, &failure)) << failure;
        ASSERT_TRUE(placeRuntime(Folder::System, c.inSystem, &failure)) << failure;
        const std::string ourPath = libraryPath(c.loadedFrom);

        BoxWatcher watcher;
        // The watcher has to run before the load, because a message box shown during LoadLibraryA
        // holds that call until the box is closed.
        startWatching(watcher, kLoadErrorCaption);
        // Clears any older error, so the code read after the load cannot be left over from placing
        // the files.
        SetLastError(0);
        HMODULE ours = LoadLibraryA(ourPath.c_str());
        // Read at once, before stopWatching or an assertion can change the thread's last error.
        DWORD loadError = GetLastError();
        stopWatching(watcher);

        if (c.boxText == nullptr) {
            ASSERT_NE(ours, nullptr) << "error " << loadError;
            EXPECT_EQ(watcher.boxCount, 0) << watcher.firstBox.text;
            expectCallReaches(ours, libraryPath(c.runtimeUsed));
            Folder other = c.runtimeUsed == Folder::Windows ? Folder::System : Folder::Windows;
            if ((other == Folder::Windows ? c.inWindows : c.inSystem) == Runtime::Standin) {
                EXPECT_EQ(loadedModule(libraryPath(other)), nullptr) << "the other stand-in was loaded too";
            }
            EXPECT_TRUE(unloadCompletely(ourPath));
            EXPECT_EQ(loadedModule(libraryPath(c.runtimeUsed)), nullptr) << "detach left the runtime loaded";
            EXPECT_EQ(standinState(), "detached");
        } else {
            EXPECT_EQ(ours, nullptr);
            // LoadLibraryA reports this error when a DLL's entry point returns FALSE on attach.
            EXPECT_EQ(loadError, static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
            EXPECT_EQ(watcher.boxCount, 1);
            EXPECT_EQ(watcher.firstBox.text, c.boxText);
            EXPECT_FALSE(watcher.firstBox.hasOwner);
            if (c.standinStateWhileBoxShown != nullptr) {
                // The state was taken while the box was up, so "detached" proves that the runtime
                // was freed before the message and not merely by the end of the load.
                EXPECT_EQ(watcher.firstBox.standinStateWhileShown, c.standinStateWhileBoxShown);
            }
            EXPECT_EQ(loadedModule(ourPath), nullptr);
            EXPECT_EQ(loadedModule(libraryPath(Folder::Windows)), nullptr);
            EXPECT_EQ(loadedModule(libraryPath(Folder::System)), nullptr);
        }
        TearDown();
    }
}

}  // namespace
