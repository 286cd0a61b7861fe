#include "unwind_undo.h"

// The frame, from its registration up: the previous registration, the
// handler, undo and its argument. The handler is called by the system with
// (record, the registration, context, dispatcher); EH_UNWINDING or
// EH_EXIT_UNWIND in the record's flags is an unwind through this frame.
asm("    .text\n"
    "    .globl _callUndoingOnUnwind\n"
    "    .def _callUndoingOnUnwind; .scl 2; .type 32; .endef\n"
    "_callUndoingOnUnwind:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl 16(%ebp)\n"
    "    pushl 12(%ebp)\n"
    "    pushl $.LunwindUndoHandler\n"
    "    pushl %fs:0\n"
    "    movl %esp, %fs:0\n"
    "    pushl 16(%ebp)\n"
    "    call *8(%ebp)\n"
    "    movl 4(%esp), %eax\n"
    "    movl %eax, %fs:0\n"
    "    movl %ebp, %esp\n"
    "    popl %ebp\n"
    "    ret\n"
    ".LunwindUndoHandler:\n"
    "    movl 4(%esp), %eax\n"
    "    testl $6, 4(%eax)\n"
    "    je 1f\n"
    "    movl 8(%esp), %eax\n"
    "    pushl 12(%eax)\n"
    "    call *8(%eax)\n"
    "    addl $4, %esp\n"
    "1:  movl $1, %eax\n"  // ExceptionContinueSearch
    "    ret\n");
