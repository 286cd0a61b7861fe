#include "entry_table.h"

namespace {
constexpr bool isGuarded(Handling handling)
{
    return handling == Handling::Guarded || handling == Handling::GuardedByteSecondArg;
}
}

const EntryList kEntryList = {
#define GLIDE_ENTRY(position, name, bytes, kind, handling)                              \
    {position, #name, "_" #name "@" #bytes, bytes, ResultKind::kind, Handling::handling, \
     "Error loading symbol \"" #name "\" from glide2x.dll",                             \
     isGuarded(Handling::handling) ? "Error calling: _" #name : nullptr},
#include "entry_list.inc"
#undef GLIDE_ENTRY
};
