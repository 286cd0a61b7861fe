#pragma once
// A helper program beside the test run as a process of its own, for what
// must not happen in the test's own process (its exit, or our DLL kept
// loaded for good), and what it noted in a file named by its argument.

#include <windows.h>

#include <string>

struct ChildRun {
    bool finished;  // started, and ended within the minute
    DWORD exitCode;
    std::string noted;
};

// Runs `<folder of this test>\<program>` with the path of a notes file
// (and the case to run, when given), waits for it, and gives back its exit
// code and what it wrote there.
ChildRun runChildBeside(const std::string& program, const std::string& caseName = "");
