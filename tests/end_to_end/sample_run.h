// Runs the sample application as a game is run: a child process started in
// its own folder, which holds the sample and our DLL.
#pragma once

#include <string>

// The stand-in runtime copied into, and later removed from, the Windows
// directory, where our DLL looks for the board's runtime.
bool placeBoardRuntime(std::string& error);
void removeBoardRuntime();

struct SampleRun {
    bool finished;  // false: it could not start, or hung and was stopped
    unsigned long exitCode;
    std::string output;  // what it printed, standard output and error together
};

// Runs game\glide_sample.exe with `arguments`, its working folder the game
// folder, and waits for it to end.
SampleRun runSample(const std::string& arguments);

// Where a file the sample writes under a relative name ends up.
std::string gameFile(const std::string& name);
