#pragma once
// The side of a helper program run by runChildBeside: each check that
// failed is noted, and at the end written to the file named by its
// argument, or "all held" when none did.

#include <string>

void childCheck(bool held, const std::string& what);
// Writes the notes to `path`; the program's exit code: 0 when all held.
int finishChild(const char* path);
