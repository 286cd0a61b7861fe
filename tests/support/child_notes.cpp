#include "child_notes.h"

#include <windows.h>

#include <cstdio>

namespace {

std::string failures;
volatile LONG accessViolations = 0;

LONG CALLBACK noteAccessViolation(EXCEPTION_POINTERS* exception)
{
    if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        InterlockedIncrement(&accessViolations);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void childCheck(bool held, const std::string& what)
{
    if (!held) {
        failures += what + "\n";
    }
}

void countAccessViolations()
{
    AddVectoredExceptionHandler(1, noteAccessViolation);
}

long accessViolationsSeen()
{
    return accessViolations;
}

int finishChild(const char* path)
{
    std::FILE* notes = std::fopen(path, "wb");
    if (notes != nullptr) {
        std::fputs(failures.empty() ? "all held\n" : failures.c_str(), notes);
        std::fclose(notes);
    }
    return failures.empty() ? 0 : 1;
}
