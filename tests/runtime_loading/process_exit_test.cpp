#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "child_run.h"
#include "runtime_placement.h"

namespace {

// Runs exit_child.exe beside this test and gives back what it noted, or ""
// with the reason in `failure`.
std::string runExitChild(std::string* failure)
{
    ChildRun run = runChildBeside("exit_child.exe");
    if (!run.finished || run.exitCode != 0) {
        *failure = "the child did not load our DLL and open a window twice, then exit (exit code " +
                   std::to_string(run.exitCode) + ")";
        return "";
    }
    return run.noted;
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The unload is the control: it shows the recorder sees our DLL free the
// runtime and WINMM.
TEST(ProcessExit, UnloadFreesTheRuntimeButExitWithOurDllLoadedFreesNothing)
{
    removePlacedRuntimes();
    std::string failure;
    ASSERT_TRUE(placeRuntime(Folder::Windows, Runtime::Standin, &failure)) << failure;

    const std::string noted = runExitChild(&failure);
    removePlacedRuntimes();

    ASSERT_EQ(failure, "");
    const std::size_t unloading = noted.find("unloading\n");
    const std::size_t exiting = noted.find("exiting\n");
    ASSERT_NE(unloading, std::string::npos) << noted;
    ASSERT_NE(exiting, std::string::npos) << noted;
    EXPECT_EQ(countOf(noted.substr(unloading, exiting - unloading), "runtime freed"), 1) << noted;
    EXPECT_EQ(countOf(noted.substr(exiting), "runtime freed"), 0) << noted;
    // WINMM outlives the session that loaded it, until our unload.
    EXPECT_EQ(countOf(noted.substr(0, unloading), "WINMM freed"), 0) << noted;
    EXPECT_EQ(countOf(noted.substr(unloading, exiting - unloading), "WINMM freed"), 1) << noted;
    EXPECT_EQ(countOf(noted.substr(exiting), "WINMM freed"), 0) << noted;
}

}  // namespace
