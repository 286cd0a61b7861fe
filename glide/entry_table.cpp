#include "entry_table.h"

namespace {

constexpr bool isGuarded(Handling handling)
{
    return handling == Handling::Guarded || handling == Handling::GuardedByteSecondArg;
}

// Appends text at the end, keeping the terminating zero inside the buffer.
void append(EntryText& message, int& length, const char* text)
{
    while (*text != '\0' && length + 1 < static_cast<int>(sizeof message.characters)) {
        message.characters[length++] = *text++;
    }
    message.characters[length] = '\0';
}

EntryText joined(const char* before, const char* name, const char* after)
{
    EntryText message;
    int length = 0;
    append(message, length, before);
    append(message, length, name);
    append(message, length, after);
    return message;
}

}  // namespace

const EntryList kEntryList = {
#define GLIDE_ENTRY(position, name, bytes, kind, handling) \
    {position, #name, "_" #name "@" #bytes, bytes, ResultKind::kind, Handling::handling},
#include "entry_list.inc"
#undef GLIDE_ENTRY
};

EntryText loadFailureText(const GlideEntry& entry)
{
    return joined("Error loading symbol \"", entry.functionName, "\" from glide2x.dll");
}

EntryText missingEntryText(const GlideEntry& entry)
{
    if (!isGuarded(entry.handling)) {
        return joined("", "", "");
    }
    return joined("Error calling: _", entry.functionName, "");
}
