#pragma once
// The side of a helper program run by runChildBeside: each check that
// failed is noted, and at the end written to the file named by its
// argument, or "all held" when none did.

#include <string>

void childCheck(bool held, const std::string& what);

// From now on every access violation raised anywhere in the process is
// counted: under Wine a window procedure's fault is swallowed by the
// message dispatcher, so only a handler that sees every exception first
// knows of it.
void countAccessViolations();
long accessViolationsSeen();
// Writes the notes to `path`; the program's exit code: 0 when all held.
int finishChild(const char* path);
