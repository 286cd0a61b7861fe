#pragma once
// The addresses of every one of this module's own exports, by zero-based row index,
// taken from the symbols the forwarders and windowed entries are built under.

#include "entry_table.h"

extern const void* const kModuleExports[kEntryCount];
