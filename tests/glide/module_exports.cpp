/*
 * Expands the entry list twice: first to declare each export under its decorated linker symbol,
 * then to table those symbols' addresses.
 */
#include "module_exports.h"

#define GLIDE_ENTRY(position, name, bytes, kind, handling) \
    extern "C" void exportOf_##name() asm("__" #name "@" #bytes);
#include "entry_list.inc"
#undef GLIDE_ENTRY

const void* const kModuleExports[kEntryCount] = {
#define GLIDE_ENTRY(position, name, bytes, kind, handling) reinterpret_cast<const void*>(&exportOf_##name),
#include "entry_list.inc"
#undef GLIDE_ENTRY
};
