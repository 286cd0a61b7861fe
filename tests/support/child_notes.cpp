/*
 * Collects the failed checks of a helper process in one string, which decides both the notes
 * file's text and the exit code.
 */
#include "child_notes.h"

#include <cstdio>

namespace {

std::string failures;

}  // namespace

void childCheck(bool held, const std::string& what)
{
    if (!held) {
        failures += what + "\n";
    }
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
