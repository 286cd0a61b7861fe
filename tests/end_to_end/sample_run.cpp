#include "sample_run.h"

#include <windows.h>

#include <vector>

#include "module_folders.h"
#include "runtime_install.h"

namespace {

std::string gameFolder() { return executableFolder() + "\\game\\"; }

// Only a guard against a sample that never ends, so the suite reports it
// instead of waiting for CTest's timeout; a healthy run takes a second or two.
constexpr DWORD kHungSampleMilliseconds = 120000;

}  // namespace

bool placeBoardRuntime(std::string& error) {
    return installRuntime(executableFolder() + "\\board\\glide2x.dll", windowsDirectory(), &error);
}

void removeBoardRuntime() { uninstallRuntime(windowsDirectory()); }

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
