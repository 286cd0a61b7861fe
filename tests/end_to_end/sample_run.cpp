#include "sample_run.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "module_folders.h"
#include "runtime_install.h"

namespace {

std::string gameFolder() { return executableFolder() + "\\game\\"; }

// Only a guard against a sample that never ends, so the suite reports it
// instead of waiting for CTest's timeout; a healthy run takes a second or
// two, and half a minute on a machine that emulates 32-bit code.
constexpr DWORD kHungSampleMilliseconds = 300000;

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

    // The sample's output goes to a file the child inherits; a pipe would
    // need reading while it runs. A file of its own each run: a slow
    // machine may not yet have closed the last run's copy of the handle, and
    // its output must never be read as this run's.
    static int runs = 0;
    const std::string outputPath = gameFile("sample_output_" + std::to_string(++runs) + ".txt");
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        return SampleRun{false, 0, "cannot create " + outputPath + ": error " + std::to_string(GetLastError())};
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(application.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        gameFolder().c_str(), &startup, &process);
    const DWORD startError = started ? 0 : GetLastError();
    CloseHandle(output);
    if (!started) {
        return SampleRun{false, 0, "cannot start " + application + ": error " + std::to_string(startError)};
    }
    SampleRun run{false, 0, std::string()};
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
    std::ifstream printed(outputPath, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>());
    printed.close();
    DeleteFileA(outputPath.c_str());
    return run;
}
