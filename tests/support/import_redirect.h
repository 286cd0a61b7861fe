#pragma once
// Points one import of a loaded module at a function of the test's own, so
// a test sees every call the module makes to it, with the real handles.

#include <windows.h>

// Gives back the address the import held (the real function), or null when
// the module does not import `function` from `library`.
void* redirectImport(HMODULE module, const char* library, const char* function, void* replacement);
