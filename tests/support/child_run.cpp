#include "child_run.h"

#include <fstream>
#include <iterator>

#include "module_folders.h"

namespace {

// Only a guard against a child that never ends, so the test reports it
// instead of CTest's timeout ending the whole folder; a healthy child ends
// in about a second, and in well under a minute on a machine ten times slower.
constexpr DWORD kHungChildMilliseconds = 120000;

}  // namespace

ChildRun runChildBeside(const std::string& program, const std::string& caseName)
{
    const std::string folder = executableFolder();
    const std::string notes = folder + "\\" + program + "_" + caseName + "_notes.txt";
    std::string command = "\"" + folder + "\\" + program + "\" \"" + notes + "\"";
    if (!caseName.empty()) {
        command += " \"" + caseName + "\"";
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ChildRun run{false, 1, ""};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return run;
    }
    run.finished = WaitForSingleObject(process.hProcess, kHungChildMilliseconds) == WAIT_OBJECT_0;
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::ifstream stream(notes, std::ios::binary);
    run.noted.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    stream.close();
    DeleteFileA(notes.c_str());
    return run;
}
