#include "child_run.h"

#include <fstream>
#include <iterator>

#include "module_folders.h"

ChildRun runChildBeside(const std::string& program)
{
    const std::string folder = executableFolder();
    const std::string notes = folder + "\\" + program + "_notes.txt";
    std::string command = "\"" + folder + "\\" + program + "\" \"" + notes + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ChildRun run{false, 1, ""};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return run;
    }
    run.finished = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::ifstream stream(notes, std::ios::binary);
    run.noted.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    stream.close();
    DeleteFileA(notes.c_str());
    return run;
}
