#include "word_call.h"

extern "C" void callWithWordsFrame(const void* entry, const std::uint32_t* words, int wordCount,
                                   WordCallOutcome* outcome);

// cdecl: entry 8(%ebp), words 12(%ebp), count 16(%ebp), outcome 20(%ebp).
// edi holds the stack pointer from before the pushes; ebx the outcome. Both
// are callee-saved under stdcall, so they survive a correct callee.
asm(R"(
    .text
    .globl _callWithWordsFrame
    .def _callWithWordsFrame; .scl 2; .type 32; .endef
_callWithWordsFrame:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%ebp), %ebx
    fnstsw %ax
    movzwl %ax, %eax
    movl %eax, 12(%ebx)
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, %edi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl $0x5A5A5A5A, %eax
    call *8(%ebp)
    movl %eax, 0(%ebx)
    movl %edi, %eax
    subl %esp, %eax
    movl %eax, 8(%ebx)
    movl %edi, %esp
    fnstsw %ax
    shrl $11, %eax
    andl $7, %eax
    movl 12(%ebx), %ecx
    shrl $11, %ecx
    andl $7, %ecx
    subl %eax, %ecx
    andl $7, %ecx
    movl %ecx, 12(%ebx)
    cmpl $4, %ecx
    ja 4f
    testl %ecx, %ecx
    jz 4f
    fstps 4(%ebx)
3:  decl %ecx
    jz 4f
    fstp %st(0)
    jmp 3b
4:  popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

WordCallOutcome callWithWords(const void* entry, const std::uint32_t* words, int wordCount)
{
    WordCallOutcome outcome{0, kNoFloatResult, 0, 0};
    callWithWordsFrame(entry, words, wordCount, &outcome);
    // The pushed count is taken modulo the eight x87 registers; more than
    // four means the call popped values it did not own.
    if (outcome.floatsPushed > 4) {
        outcome.floatsPushed -= 8;
    }
    return outcome;
}
