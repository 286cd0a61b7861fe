// Our exports of the entries that set the colour order of LFB writes: each
// keeps the game's words in lfbColourOrder and jumps straight into the
// runtime, the caller's argument words and return address where they are.

#include "export_assembly.h"
#include "lfb_colour_order.h"

asm("    .text\n"
#include "runtime_slot_names.inc"
    EXPORT_HEADER(grLfbWriteColorFormat, 4)
    "    movl 4(%esp), %eax\n"
    "    movl %eax, _lfbColourOrder\n"
    "    jmp *runtimeSlot_grLfbWriteColorFormat\n"
    EXPORT_HEADER_LONG(grLfbWriteColorSwizzle, 8)
    "    movl 4(%esp), %eax\n"
    "    movl %eax, _lfbColourOrder+4\n"
    "    movl 8(%esp), %eax\n"
    "    movl %eax, _lfbColourOrder+8\n"
    "    jmp *runtimeSlot_grLfbWriteColorSwizzle\n");
