#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "argument_words.h"
#include "box_watcher.h"
#include "entry_table.h"
#include "hidden_window.h"
#include "module_lookup.h"
#include "runtime_install.h"
#include "runtime_placement.h"
#include "standin_control.h"
#include "word_call.h"

namespace {

// The watcher finds a box by this caption, so a load error under another title would go uncounted
// and, left undismissed, would hold up the load.
constexpr char kLoadErrorCaption[] = "Error loading Velvanta";
// Also expected when the one file present is a copy of ours, which counts as no runtime at all.
constexpr char kNotFound[] = "glide2x.dll not found in windows or system directories.";
// <Windows> and <System> stand for the directories' names, as Windows gives them.
constexpr char kRefusedInWindows[] =
    "glide2x.dll in <Windows> could not be loaded (error 1114). The 3D board or its driver may be missing.";
// 1114 is ERROR_DLL_INIT_FAILED, which Windows reports when a DLL's DllMain returns FALSE.
constexpr char kRefusedInSystem[] =
    "glide2x.dll in <System> could not be loaded (error 1114). The 3D board or its driver may be missing.";
// 193 is ERROR_BAD_EXE_FORMAT, which the loader gives for a file that is not a valid image, before
// any code in it could run.
constexpr char kNoImageInSystem[] =
    "glide2x.dll in <System> could not be loaded (error 193). The 3D board or its driver may be missing.";

// One row of the table: what lies in the two directories and what must come of the load. boxText
// chooses the branch of the test. When it is set, runtimeUsed is not read, and when it is null,
// standinStateWhileBoxShown is not.
struct PlacementCase {
    // caseName builds the test's name from the letters and digits here, and gtest needs those
    // names to be unique.
    const char* description;
    // When loadedFrom names one of these two directories, the file placed there must be OurModule,
    // since it is the one the test loads.
    Runtime inWindows;
    Runtime inSystem;
    Folder loadedFrom;   // where the application's glide2x.dll (ours) is loaded from
    const char* boxText; // null: the load succeeds
    Folder runtimeUsed;  // the stand-in that must answer, when the load succeeds
    const char* standinStateWhileBoxShown;  // null: not looked at
};

// The rows fix the search order and where it stops. A file that fails to load lets the search go
// on: refusing in Windows with a good one in System binds to System, and refusing in both names
// System, the last one tried. A runtime that loads but lacks a required entry ends the search,
// even with a full one in System. With two entries missing, the box names just grDrawPoint.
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
    {"a copy of ours in the Windows directory is passed over for the System runtime", Runtime::OurModule,
     Runtime::Standin, Folder::BesideTest, nullptr, Folder::System, nullptr},
    {"a copy of ours in the Windows directory and no runtime: one box", Runtime::OurModule, Runtime::None,
     Folder::BesideTest, kNotFound, Folder::Windows, nullptr},
    {"a copy of ours in the System directory and no runtime: one box", Runtime::None, Runtime::OurModule,
     Folder::BesideTest, kNotFound, Folder::Windows, nullptr},
    {"runtime without grHints", Runtime::StandinWithoutHints, Runtime::None, Folder::BesideTest,
     "Error loading symbol \"grHints\" from glide2x.dll", Folder::Windows, nullptr},
    {"Windows runtime without grHints is not passed over for a full System one", Runtime::StandinWithoutHints,
     Runtime::Standin, Folder::BesideTest, "Error loading symbol \"grHints\" from glide2x.dll", Folder::Windows,
     nullptr},
    {"runtime without grDrawPoint and gu3dfLoad: freed before the box", Runtime::None,
     Runtime::StandinWithoutDrawPoint3dfLoad, Folder::BesideTest,
     "Error loading symbol \"grDrawPoint\" from glide2x.dll", Folder::System, "detached"},
    {"runtime without the optional entries loads", Runtime::StandinWithoutOptional, Runtime::None,
     Folder::BesideTest, nullptr, Folder::Windows, nullptr},
    {"a runtime that refuses in the Windows directory is named", Runtime::RefusingRuntime, Runtime::None,
     Folder::BesideTest, kRefusedInWindows, Folder::Windows, nullptr},
    {"a runtime that refuses in the System directory is named", Runtime::None, Runtime::RefusingRuntime,
     Folder::BesideTest, kRefusedInSystem, Folder::Windows, nullptr},
    {"runtimes that refuse in both: the System one is named", Runtime::RefusingRuntime, Runtime::RefusingRuntime,
     Folder::BesideTest, kRefusedInSystem, Folder::Windows, nullptr},
    {"a file that is no DLL in the System directory is named with its error", Runtime::OurModule,
     Runtime::NotAnImage, Folder::BesideTest, kNoImageInSystem, Folder::Windows, nullptr},
    {"a runtime that refuses in Windows beside a good one in System binds", Runtime::RefusingRuntime,
     Runtime::Standin, Folder::BesideTest, nullptr, Folder::System, nullptr},
};

// The case's box text with the directory names put in.
std::string expectedBoxText(const char* text)
{
    std::string expected = text;
    // Both tags are tried on each text, and one without tags, such as kNotFound, comes back
    // unchanged.
    for (const auto& name : {std::make_pair(std::string("<Windows>"), folderPath(Folder::Windows)),
                             std::make_pair(std::string("<System>"), folderPath(Folder::System))}) {
        std::size_t at = expected.find(name.first);
        if (at != std::string::npos) {
            // In "glide2x.dll in <Windows> could not" the tag is found at 15 and its 9 characters
            // give way to the full path. One replacement per tag is enough, as no text holds the
            // same tag twice.
            expected.replace(at, name.first.size(), name.second);
        }
    }
    return expected;
}

class BindingLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Old state has to go as well as old files: a "detached" left by an earlier test would
        // satisfy the check made after FreeLibrary.
        removePlacedRuntimes();
        clearStandinState();
    }
    // gtest runs this even when an ASSERT has ended the test early, so the placed files do not
    // reach the next test.
    void TearDown() override { removePlacedRuntimes(); }
};

// Every glide2x.dll the cases may have made the process load.
std::vector<std::string> loadedGlideLibraries()
{
    // The three files share one name, so each is asked for by its full path. An empty list means
    // that neither our DLL nor a runtime is still loaded.
    std::vector<std::string> loaded;
    for (Folder folder : {Folder::BesideTest, Folder::Windows, Folder::System}) {
        if (loadedModule(libraryPath(folder)) != nullptr) {
            loaded.push_back(libraryPath(folder));
        }
    }
    return loaded;
}

// Loads our DLL from `path` as the application does, with `watcher` reading
// and dismissing any load-error box; `loadError` gets the load's last error.
HMODULE loadWatchingBoxes(const std::string& path, BoxWatcher& watcher, DWORD* loadError = nullptr)
{
    startWatching(watcher, kLoadErrorCaption);
    // A successful LoadLibraryA need not set the last error, so without this a value left by
    // starting the watcher could be reported as the load's.
    SetLastError(0);
    HMODULE loaded = LoadLibraryA(path.c_str());
    // Taken before stopWatching, whose waiting on the thread may change this thread's last error.
    DWORD error = GetLastError();
    // This joins the thread, so callers can read boxCount and firstBox afterwards without racing
    // it.
    stopWatching(watcher);
    if (loadError != nullptr) {
        *loadError = error;
    }
    return loaded;
}

// Calls one entry through our export and asks the stand-in at `runtimePath`
// whether that call reached it.
void expectCallReaches(HMODULE ours, const std::string& runtimePath)
{
    // An ASSERT in this helper leaves the helper alone, and the calling test goes on with its
    // failure recorded.
    HMODULE runtime = loadedModule(runtimePath);
    ASSERT_NE(runtime, nullptr) << runtimePath << " is not loaded";
    // The controls come from the runtime's module and grGlideInit from ours, so a logged call must
    // have crossed from one to the other.
    auto reset = moduleFunction<StandinResetFunction>(runtime, "standinReset");
    auto count = moduleFunction<StandinCallCountFunction>(runtime, "standinCallCount");
    auto call = moduleFunction<StandinCallFunction>(runtime, "standinCall");
    auto glideInit = moduleFunction<void(__stdcall*)()>(ours, "_grGlideInit@0");
    ASSERT_TRUE(reset && count && call && glideInit);
    // Drops whatever was logged earlier, so the one call below must sit at position 0.
    reset();
    glideInit();
    StandinCall logged{};
    // A count of 0 would mean the call went elsewhere, and 2 that it was passed on twice.
    ASSERT_EQ(count(), 1);
    ASSERT_EQ(call(0, &logged), 1);
    EXPECT_EQ(logged.index, EntryIndex::grGlideInit);
}

// Names the case in gtest's messages, in place of its bytes.
void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.description;
}

// One case per placement, each named, so one of them can be run on its own.
class PlacementTest : public BindingLoadTest, public ::testing::WithParamInterface<PlacementCase> {};

// Places both files, loads our DLL once under watch, then follows one of two paths: a load that
// must bind to the named runtime and unload fully, or one that must fail with a single box and
// leave nothing behind.
TEST_P(PlacementTest, LoadFindsTheRuntimeOrRefusesWithTheRightBox)
{
    const PlacementCase& c = GetParam();
    std::string failure;
    // Stops here on failure, because later checks would be judging a placement that was never
    // made.
    ASSERT_TRUE(placeRuntime(Folder::Windows, c.inWindows, &failure)) << failure;
    ASSERT_TRUE(placeRuntime(Folder::System, c.inSystem, &failure)) << failure;
    const std::string ourPath = libraryPath(c.loadedFrom);

    BoxWatcher watcher;
    DWORD loadError = 0;
    HMODULE ours = loadWatchingBoxes(ourPath, watcher, &loadError);

    if (c.boxText == nullptr) {
        ASSERT_NE(ours, nullptr) << "error " << loadError;
        // A load can succeed and still have raised a box, so the handle alone does not prove a
        // quiet load.
        EXPECT_EQ(watcher.boxCount, 0) << watcher.firstBox.text;
        expectCallReaches(ours, libraryPath(c.runtimeUsed));
        Folder other = c.runtimeUsed == Folder::Windows ? Folder::System : Folder::Windows;
        if (other != c.loadedFrom) {
            EXPECT_EQ(loadedModule(libraryPath(other)), nullptr) << "the other directory's file was loaded too";
        }
        // The application's one load is undone by its one FreeLibrary.
        FreeLibrary(ours);
        EXPECT_EQ(loadedGlideLibraries(), std::vector<std::string>{}) << "left loaded by one FreeLibrary";
        EXPECT_EQ(standinState(), "detached");
    } else {
        EXPECT_EQ(ours, nullptr);
        // This is our own DLL's failure, so it stays 1114 even in the row whose box reports the
        // runtime's error 193.
        EXPECT_EQ(loadError, static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
        // Exactly one, also where both directories hold a refusing runtime or two entries are
        // missing.
        EXPECT_EQ(watcher.boxCount, 1);
        EXPECT_EQ(watcher.firstBox.text, expectedBoxText(c.boxText));
        EXPECT_FALSE(watcher.firstBox.hasOwner);
        if (c.standinStateWhileBoxShown != nullptr) {
            EXPECT_EQ(watcher.firstBox.standinStateWhileShown, c.standinStateWhileBoxShown);
        }
        // A failed load must also let go of any runtime it had loaded on the way.
        EXPECT_EQ(loadedGlideLibraries(), std::vector<std::string>{});
    }
}

// gtest takes letters and digits in a parameter's name but no spaces or punctuation, so the words
// are run together with capitals: "runtime in both: the Windows copy wins" becomes
// RuntimeInBothTheWindowsCopyWins.
std::string caseName(const ::testing::TestParamInfo<PlacementCase>& info)
{
    std::string name;
    bool capital = true;
    for (const char* c = info.param.description; *c != '\0'; ++c) {
        // The cast matters because isalnum and toupper are undefined for negative values, which a
        // plain char may hold.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        }
        // Set after every character, dropped ones too. The colon in "both: the" clears it and the
        // space then sets it, so "the" gets its capital.
        capital = *c == ' ';
    }
    return name;
}

// The names become Placements/PlacementTest.LoadFindsTheRuntimeOrRefusesWithTheRightBox/ followed
// by caseName's result, which is what a gtest filter must match.
INSTANTIATE_TEST_SUITE_P(Placements, PlacementTest, ::testing::ValuesIn(kCases), caseName);

// Our DLL beside the game and a copy of it in the Windows directory: had the
// copy been taken for the runtime, the open would pass through two windowed
// layers and the runtime would see the screen size and render buffer twice.
TEST_F(BindingLoadTest, CopyOfOursInTheWindowsDirectoryAddsNoSecondLayer)
{
    std::string failure;
    ASSERT_TRUE(placeRuntime(Folder::Windows, Runtime::OurModule, &failure)) << failure;
    ASSERT_TRUE(placeRuntime(Folder::System, Runtime::Standin, &failure)) << failure;
    BoxWatcher watcher;
    HMODULE ours = loadWatchingBoxes(libraryPath(Folder::BesideTest), watcher);
    ASSERT_NE(ours, nullptr) << watcher.firstBox.text;
    // The log is read from the System copy, the one real runtime here, so calls doubled by an
    // extra layer would show up in it.
    HMODULE runtime = loadedModule(libraryPath(Folder::System));
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(loadedModule(libraryPath(Folder::Windows)), nullptr) << "the copy was loaded";
    auto reset = moduleFunction<StandinResetFunction>(runtime, "standinReset");
    auto count = moduleFunction<StandinCallCountFunction>(runtime, "standinCallCount");
    auto call = moduleFunction<StandinCallFunction>(runtime, "standinCall");
    using OpenFunction = std::uint32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                   std::uint32_t, std::uint32_t, std::uint32_t);
    // The 28 in the decorated name is the size of the stdcall arguments, seven words of 4 bytes,
    // and OpenFunction must keep to it or the stack ends up wrong.
    auto open = moduleFunction<OpenFunction>(ours, "_grSstWinOpen@28");
    auto close = moduleFunction<void(__stdcall*)()>(ours, "_grSstWinClose@0");
    ASSERT_TRUE(reset && count && call && open && close);
    HWND window = createHiddenWindow();
    ASSERT_NE(window, nullptr);
    // Comes after the load and the window's creation, so the log holds what the open alone causes.
    reset();

    EXPECT_NE(open(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)), 7, 0, 2, 0, 2, 1), 0u);

    // Counts by name, so the order of the calls is free, but a repeated or additional call makes
    // the maps differ.
    std::map<std::string, int> callsOf;
    for (int position = 0; position < count(); ++position) {
        StandinCall logged{};
        call(position, &logged);
        ++callsOf[kEntryList[logged.index].functionName];
    }
    EXPECT_EQ(callsOf, (std::map<std::string, int>{{"grSstWinOpen", 1},
                                                   {"grSstScreenWidth", 1},
                                                   {"grSstScreenHeight", 1},
                                                   {"grSstControl", 1},
                                                   {"grRenderBuffer", 1}}));
    // The session is closed while its window still exists, and both come before the DLL is
    // unloaded.
    close();
    DestroyWindow(window);
    FreeLibrary(ours);
    EXPECT_EQ(loadedGlideLibraries(), std::vector<std::string>{});
}

// Each optional entry the runtime lacks warns at its first call only and
// gives 0 at every call, while the required ones still reach the runtime.
TEST_F(BindingLoadTest, EmptyOptionalEntryWarnsOnceAndGivesZeroWithTheFrameIntact)
{
    std::string failure;
    ASSERT_TRUE(placeRuntime(Folder::Windows, Runtime::StandinWithoutOptional, &failure)) << failure;
    BoxWatcher loadWatcher;
    HMODULE ours = loadWatchingBoxes(libraryPath(Folder::BesideTest), loadWatcher);
    ASSERT_NE(ours, nullptr) << loadWatcher.firstBox.text;
    EXPECT_EQ(loadWatcher.boxCount, 0);
    HMODULE runtime = loadedModule(libraryPath(Folder::Windows));
    ASSERT_NE(runtime, nullptr);
    auto reset = moduleFunction<StandinResetFunction>(runtime, "standinReset");
    auto count = moduleFunction<StandinCallCountFunction>(runtime, "standinCallCount");
    ASSERT_TRUE(reset && count);
    reset();

    // Relies on the table listing the required entries first, so that the rest, from
    // kRequiredEntryCount on, are the optional ones.
    for (int index = kRequiredEntryCount; index < kEntryCount; ++index) {
        const GlideEntry& entry = kEntryList[index];
        SCOPED_TRACE(entry.decoratedName);
        EXPECT_EQ(GetProcAddress(runtime, entry.decoratedName), nullptr) << "the variant has it";
        const void* export_ = reinterpret_cast<const void*>(GetProcAddress(ours, entry.decoratedName));
        ASSERT_NE(export_, nullptr);
        std::vector<std::uint32_t> words = telltaleWordsForRow(index);
        // A new watcher for each entry, so boxCount counts this entry's warnings alone.
        BoxWatcher watcher;
        startWatching(watcher, "Error in velvanta");
        // One watcher spans both calls, so a count of 1 shows that the second call was silent.
        for (int call = 1; call <= 2; ++call) {
            SCOPED_TRACE(call);
            WordCallOutcome outcome = callWithWords(export_, words.data(), static_cast<int>(words.size()));
            EXPECT_EQ(outcome.eax, 0u);
            // The zero comes back in eax, and a value left on the floating-point stack would use
            // up one of its eight registers.
            EXPECT_EQ(outcome.floatsPushed, 0);
            EXPECT_EQ(outcome.stackImbalance, 0);
            EXPECT_EQ(changedCalleeSavedRegisters(outcome), "");
        }
        stopWatching(watcher);
        EXPECT_EQ(watcher.boxCount, 1);
        // The box gives functionName with an underscore before it, not the decorated name.
        EXPECT_EQ(watcher.firstBox.text, std::string("Error calling: _") + entry.functionName);
    }
    // None of the warned calls may show up in the runtime. This has to be read before
    // expectCallReaches, which resets the log.
    EXPECT_EQ(count(), 0);
    expectCallReaches(ours, libraryPath(Folder::Windows));
    FreeLibrary(ours);
}

// A check of the harness, not of the DLL: the placement helpers overwrite
// glide2x.dll in the Windows folders, so they must refuse any folder but the
// build tree's own Wine prefix.
TEST(HarnessCheck, RuntimePlacementWritesOnlyIntoTheBuildTreesWinePrefix)
{
    EXPECT_TRUE(isInBuildWinePrefix(folderPath(Folder::Windows)));
    EXPECT_TRUE(isInBuildWinePrefix(folderPath(Folder::System)));
    // Lies beside the test program, so being near the build's output is not enough to be accepted.
    const std::string outside = folderPath(Folder::BesideTest) + "\\placement_outside_prefix";
    // The result is not looked at: a directory left by an earlier run serves as well.
    CreateDirectoryA(outside.c_str(), nullptr);
    for (const std::string& folder : {outside, std::string("Z:\\tmp"), std::string()}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(isInBuildWinePrefix(folder));
        std::string failure;
        // The source is our own built DLL, and the message must contain "refusing", so a copy that
        // failed for another reason does not pass as a refusal.
        EXPECT_FALSE(installRuntime(libraryPath(Folder::BesideTest), folder, &failure));
        EXPECT_NE(failure.find("refusing"), std::string::npos) << failure;
    }
    // INVALID_FILE_ATTRIBUTES here means that no file was written despite the attempt above.
    EXPECT_EQ(GetFileAttributesA((outside + "\\glide2x.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryA(outside.c_str());
}

}  // namespace
