#pragma once
// What an export written in assembly is made of: its stdcall symbol by its
// decorated name (the extra leading underscore is the C symbol prefix), its
// header, and the driver table's slot of the entry at a position of the
// entry list. The pass-through thunks are made of these, and so are the
// windowed output's own exports, which name each slot by its entry
// (runtime_slot_names.inc, included inside their asm statement).

#define EXPORT_SYMBOL(name, bytes) "__" #name "@" #bytes

#define EXPORT_HEADER(name, bytes)                     \
    "    .globl " EXPORT_SYMBOL(name, bytes) "\n"       \
    "    .def " EXPORT_SYMBOL(name, bytes) "; .scl 2; .type 32; .endef\n" \
    "    .p2align 4\n" EXPORT_SYMBOL(name, bytes) ":\n"

// An export of more than 16 bytes starts a 32-byte half of a code line, so
// its path to the runtime never runs across two 64-byte lines: where it did,
// each call cost a cycle or two more (measured on the buffer entries).
#define EXPORT_HEADER_LONG(name, bytes) "    .p2align 5\n" EXPORT_HEADER(name, bytes)

#define SLOT_OPERAND(position) "_driverBinding+(" #position "-1)*4"
