#include "forwarders.h"

#include "binding_platform.h"
#include "driver_binding.h"
#include "export_assembly.h"

const char kMissingEntryCaption[] = "Error in velvanta";

MissingEntryWarnings missingEntryWarnings;

// Thunks enter here with whatever stack alignment the application had.
extern "C" __attribute__((force_align_arg_pointer)) void reportMissingEntry(int index)
{
    const GlideEntry& entry = kEntryList[index];
    // A runtime may well lack an optional entry, and a game may poll one in a
    // loop (pioInByte): its box shows once. Marked before the box is up, so
    // a call made while the box pumps the game's messages stays quiet too.
    if (entry.handling == Handling::Optional) {
        if (missingEntryWarnings.shown[index]) {
            return;
        }
        missingEntryWarnings.shown[index] = true;
    }
    EntryText text = missingEntryText(entry);
    bindingPlatform.messageBox(nullptr, text.characters, kMissingEntryCaption, kMissingEntryStyle);
}

// Every thunk is a stdcall function named by its decorated name. With the
// slot filled it jumps straight into the runtime: the caller's argument
// words and return address stay where they are, and the runtime's own
// "ret N" returns to the caller. With the slot empty it warns, then
// returns the row's zero and pops the arguments itself.

#define ZERO_RESULT_Void ""
#define ZERO_RESULT_Word "    xorl %eax, %eax\n"
#define ZERO_RESULT_HalfWord "    xorl %eax, %eax\n"
#define ZERO_RESULT_Float "    fldz\n"

#define GUARDED_BODY(position, bytes, kind)           \
    "    movl " SLOT_OPERAND(position) ", %eax\n"      \
    "    testl %eax, %eax\n"                          \
    "    jz 1f\n"                                     \
    "    jmp *%eax\n"                                 \
    "1:  pushl $(" #position "-1)\n"                  \
    "    call _reportMissingEntry\n"                  \
    "    addl $4, %esp\n" ZERO_RESULT_##kind           \
    "    ret $" #bytes "\n"

#define THUNK_Guarded(position, name, bytes, kind) \
    EXPORT_HEADER(name, bytes) GUARDED_BODY(position, bytes, kind)

// The byte parameter: only its low 8 bits mean anything, so the word is
// narrowed in place (a stdcall callee owns its argument words).
#define THUNK_GuardedByteSecondArg(position, name, bytes, kind) \
    EXPORT_HEADER(name, bytes) "    andl $0xff, 8(%esp)\n" GUARDED_BODY(position, bytes, kind)

// A tail jump does not care what the arguments are, so an entry whose types
// we do not know is forwarded all the same.
#define THUNK_Optional(position, name, bytes, kind) THUNK_Guarded(position, name, bytes, kind)

// The binding fills every slot before the module can be called.
#define THUNK_Unguarded(position, name, bytes, kind) \
    EXPORT_HEADER(name, bytes) "    jmp *" SLOT_OPERAND(position) "\n"

#define THUNK_Windowed(position, name, bytes, kind) ""

asm("    .text\n"
#define GLIDE_ENTRY(position, name, bytes, kind, handling) THUNK_##handling(position, name, bytes, kind)
#include "entry_list.inc"
#undef GLIDE_ENTRY
);
