// Where our real DLL gets WINMM's 1 ms timer from, and what that costs the
// process over many loads: the game's own copy when it has one, else the
// System directory's, loaded once per load of our DLL and freed at its
// unload. Under Wine every load and unload of WINMM leaves 12 handles behind,
// so the process's handle count shows each one that happened.

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "hidden_window.h"
#include "module_folders.h"
#include "module_lookup.h"
#include "runtime_placement.h"

namespace {

// Fewer than one WINMM load and unload leaves behind under Wine.
constexpr int kHandlesOfOneWinmmLoad = 12;

// The handles open in this process, each value asked of the system.
int openHandleCount()
{
    int open = 0;
    for (std::uintptr_t value = 4; value < 0x40000; value += 4) {
        DWORD flags = 0;
        open += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
    }
    return open;
}

std::string lowerCase(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The file the loaded WINMM came from, or "" when none is loaded.
std::string loadedWinmmFile()
{
    HMODULE winmm = GetModuleHandleA("winmm.dll");
    char path[MAX_PATH];
    DWORD length = winmm != nullptr ? GetModuleFileNameA(winmm, path, sizeof path) : 0;
    return lowerCase(std::string(path, length));
}

using OpenFunction = std::uint32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                               std::uint32_t, std::uint32_t, std::uint32_t);
using CloseFunction = void(__stdcall*)();

struct Ours {
    HMODULE module;
    OpenFunction open;
    CloseFunction close;
};

class WinmmLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        removePlacedRuntimes();
        std::string failure;
        ASSERT_TRUE(placeRuntime(Folder::Windows, Runtime::Standin, &failure)) << failure;
        window_ = createHiddenWindow();
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override
    {
        DestroyWindow(window_);
        DeleteFileA(plantedCopy().c_str());
        removePlacedRuntimes();
    }

    // Where a search for WINMM by its bare name looks first: the game's folder.
    static std::string plantedCopy() { return executableFolder() + "\\winmm.dll"; }

    static Ours load()
    {
        Ours ours{LoadLibraryA(libraryPath(Folder::BesideTest).c_str()), nullptr, nullptr};
        ours.open = moduleFunction<OpenFunction>(ours.module, "_grSstWinOpen@28");
        ours.close = moduleFunction<CloseFunction>(ours.module, "_grSstWinClose@0");
        EXPECT_TRUE(ours.module != nullptr && ours.open != nullptr && ours.close != nullptr);
        return ours;
    }

    void openWindowed(const Ours& ours) const
    {
        EXPECT_EQ(ours.open(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window_)), 7, 0, 2, 0, 2, 1),
                  1u);
    }

    void openAndClose(const Ours& ours) const
    {
        openWindowed(ours);
        ours.close();
    }

    // A game's sessions over many loads of our DLL, as games that switch
    // renderers make them: every 25th load opens a window. The handles the
    // process gained over them.
    int handlesGainedOverLoadCycles() const
    {
        const int before = openHandleCount();
        for (int cycle = 0; cycle < 500; ++cycle) {
            Ours ours = load();
            if (ours.module == nullptr) {
                return -1;
            }
            if (cycle % 25 == 0) {
                openAndClose(ours);
            }
            FreeLibrary(ours.module);
        }
        return openHandleCount() - before;
    }

    HWND window_ = nullptr;
};

// A copy planted in the game's folder, where a search by the bare name finds
// it first, is passed over.
TEST_F(WinmmLoadingTest, FromTheSystemDirectoryOncePerLoadOfOursAndFreedAtItsUnload)
{
    ASSERT_EQ(loadedWinmmFile(), "") << "something else in this process holds WINMM";
    const std::string systemCopy = lowerCase(systemDirectory() + "\\winmm.dll");
    const std::string planted = plantedCopy();
    ASSERT_TRUE(CopyFileA((executableFolder() + "\\..\\planted_winmm\\winmm.dll").c_str(), planted.c_str(), FALSE));
    Ours ours = load();
    ASSERT_NE(ours.module, nullptr);
    EXPECT_EQ(loadedWinmmFile(), "") << "loaded before any windowed open";

    openWindowed(ours);
    EXPECT_EQ(loadedModule(planted), nullptr) << "the planted copy was loaded";
    EXPECT_EQ(loadedWinmmFile(), systemCopy);
    ours.close();
    EXPECT_EQ(loadedWinmmFile(), systemCopy) << "not kept past the session";
    const int before = openHandleCount();
    for (int session = 0; session < 100; ++session) {
        openAndClose(ours);
    }
    const int gained = openHandleCount() - before;
    std::printf("100 windowed sessions in one load of ours: %d handles gained\n", gained);
    EXPECT_LT(gained, kHandlesOfOneWinmmLoad) << "WINMM loaded again at a later open";
    EXPECT_EQ(loadedWinmmFile(), systemCopy);

    FreeLibrary(ours.module);
    EXPECT_EQ(loadedWinmmFile(), "") << "not freed at our unload";
}

TEST_F(WinmmLoadingTest, TheGamesOwnCopyIsUsedAndNeitherLoadedNorFreedByOurs)
{
    // Held as a game that imports WINMM holds it, for its whole run.
    HMODULE gamesCopy = LoadLibraryA((systemDirectory() + "\\winmm.dll").c_str());
    ASSERT_NE(gamesCopy, nullptr);

    const int gained = handlesGainedOverLoadCycles();

    std::printf("500 loads of ours, a windowed session every 25th, with the game's WINMM: %d handles gained\n",
                gained);
    EXPECT_GE(gained, 0) << "our DLL did not load";
    EXPECT_LT(gained, kHandlesOfOneWinmmLoad) << "WINMM loaded and freed beside the game's copy";
    EXPECT_EQ(GetModuleHandleA("winmm.dll"), gamesCopy);
    FreeLibrary(gamesCopy);
}

// No reference is taken on the game's copy: when the game frees it during a
// session it is gone, the close calls nothing of it, and the next session
// loads the System directory's.
TEST_F(WinmmLoadingTest, TheGameFreeingItsCopyDuringASessionIsSurvived)
{
    const std::string systemCopy = lowerCase(systemDirectory() + "\\winmm.dll");
    HMODULE gamesCopy = LoadLibraryA(systemCopy.c_str());
    ASSERT_NE(gamesCopy, nullptr);
    Ours ours = load();
    ASSERT_NE(ours.module, nullptr);
    openWindowed(ours);

    FreeLibrary(gamesCopy);
    EXPECT_EQ(loadedWinmmFile(), "") << "our DLL holds a reference on the game's copy";
    ours.close();
    openWindowed(ours);
    EXPECT_EQ(loadedWinmmFile(), systemCopy);
    ours.close();

    FreeLibrary(ours.module);
    EXPECT_EQ(loadedWinmmFile(), "");
}

}  // namespace
