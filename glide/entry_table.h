#pragma once
// The fixed list of the Glide 2.x entries this module exports and resolves.

#include <cstdint>

enum class ResultKind : std::uint8_t { Void, Word, HalfWord, Float };

// How our own export of a row reaches the runtime.
enum class Handling : std::uint8_t {
    Guarded,              // test the slot, warn when empty
    GuardedByteSecondArg, // as Guarded; the second argument is a byte
    Unguarded,            // jump to the slot, no test
    Windowed,             // handled by the windowed output
    Optional,             // as Guarded; a runtime without it still binds
};

// The rows whose empty slot shows the call-time warning and gives a zero.
constexpr bool isGuarded(Handling handling)
{
    return handling == Handling::Guarded || handling == Handling::GuardedByteSecondArg ||
           handling == Handling::Optional;
}

struct GlideEntry {
    int position;               // 1..kEntryCount, resolve order
    const char* functionName;   // "grDrawLine"
    const char* decoratedName;  // "_grDrawLine@8": export name and lookup key
    int argumentBytes;          // 4 per argument word
    ResultKind resultKind;
    Handling handling;
};

constexpr int kEntryCount = 161;
// The rows before the Optional ones: a runtime must have every one of them.
constexpr int kRequiredEntryCount = 124;

using EntryList = GlideEntry[kEntryCount];
extern const EntryList kEntryList;

// A message that names one entry. The texts are put together when they are
// shown, so the table holds each name once and the DLL stays small.
struct EntryText {
    char characters[80];  // the longest name is 31 characters
};

// "Error loading symbol \"grHints\" from glide2x.dll": the runtime lacks the entry.
EntryText loadFailureText(const GlideEntry& entry);
// "Error calling: _grHints": a guarded slot found empty; empty for the other rows.
EntryText missingEntryText(const GlideEntry& entry);

// Zero-based index of each entry in the list and the driver table,
// e.g. EntryIndex::grDrawLine == 0.
namespace EntryIndex {
enum : int {
#define GLIDE_ENTRY(position, name, bytes, kind, handling) name = (position) - 1,
#include "entry_list.inc"
#undef GLIDE_ENTRY
};
}

// The argument bytes of each row, for checks at compile time.
constexpr int kArgumentBytes[kEntryCount] = {
#define GLIDE_ENTRY(position, name, bytes, kind, handling) bytes,
#include "entry_list.inc"
#undef GLIDE_ENTRY
};
