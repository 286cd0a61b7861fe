#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "module_folders.h"
#include "runtime_placement.h"

namespace {

// Runs exit_child.exe beside this test and gives back what it noted, or ""
// with the reason in `failure`.
std::string runExitChild(std::string* failure)
{
    const std::string folder = executableFolder();
    const std::string notes = folder + "\\exit_child_notes.txt";
    std::string command = "\"" + folder + "\\exit_child.exe\" \"" + notes + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        *failure = "cannot start " + command;
        return "";
    }
    DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (waited != WAIT_OBJECT_0 || exitCode != 0) {
        *failure = "the child did not load our DLL and open a window twice, then exit (exit code " +
                   std::to_string(exitCode) + ")";
        return "";
    }
    std::ifstream stream(notes, std::ios::binary);
    std::string noted((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    stream.close();
    DeleteFileA(notes.c_str());
    return noted;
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
