#pragma once
// What our own assembly exports in this folder are made of: each export's
// symbol and header. Every runtime slot of the driver table is named by its
// entry in runtime_slot_names.inc, included inside the asm statement.

#define EXPORT_SYMBOL(name, bytes) "__" #name "@" #bytes

#define EXPORT_HEADER(name, bytes)                     \
    "    .globl " EXPORT_SYMBOL(name, bytes) "\n"       \
    "    .def " EXPORT_SYMBOL(name, bytes) "; .scl 2; .type 32; .endef\n" \
    "    .p2align 4\n" EXPORT_SYMBOL(name, bytes) ":\n"
