#include "sample_run.h"

#include <windows.h>

#include <vector>

namespace {

std::string windowsRuntimePath() {
    char folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) {
        return std::string();
    }
    return std::string(folder) + "\\glide2x.dll";
}

std::string gameFolder() { return testFolder() + "game\\"; }

// Only a guard against a sample that never ends, so the suite reports it
// instead of waiting for CTest's timeout; a healthy run takes a second or two.
constexpr DWORD kHungSampleMilliseconds = 120000;

}  // namespace

std::string testFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

bool placeBoardRuntime(std::string& error) {
    const std::string target = windowsRuntimePath();
    const std::string source = testFolder() + "board\\glide2x.dll";
    if (target.empty() || !CopyFileA(source.c_str(), target.c_str(), FALSE)) {
        error = "cannot copy " + source + " to " + target;
        return false;
    }
    return true;
}

void removeBoardRuntime() {
    const std::string target = windowsRuntimePath();
    if (!target.empty()) {
        DeleteFileA(target.c_str());
    }
}

std::string gameFile(const std::string& name) { return gameFolder() + name; }

SampleRun runSample(const std::string& arguments) {
    const std::string application = gameFolder() + "glide_sample.exe";
    std::string commandLine = "\"" + application + "\" " + arguments;
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(application.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        gameFolder().c_str(), &startup, &process)) {
        return SampleRun{false, 0};
    }
    SampleRun run{false, 0};
    if (WaitForSingleObject(process.hProcess, kHungSampleMilliseconds) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        run.finished = GetExitCodeProcess(process.hProcess, &exitCode) != 0;
        run.exitCode = exitCode;
    } else {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}
