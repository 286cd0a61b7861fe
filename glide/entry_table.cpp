/*
 * Expands the entry list into the constant table of rows and words the two messages that name a
 * row, each returned by value in its own fixed buffer.
 */
#include "entry_table.h"

#include "message_text.h"

namespace {

EntryText joined(const char* before, const char* name, const char* after)
{
    EntryText message;
    MessageWriter writer = startMessage(message.characters, sizeof message.characters);
    appendText(writer, before);
    appendText(writer, name);
    appendText(writer, after);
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
    // Three empty pieces still pass through the writer, so the caller gets a terminated empty
    // string.
    if (!isGuarded(entry.handling)) {
        return joined("", "", "");
    }
    return joined("Error calling: _", entry.functionName, "");
}
