#include "word_call.h"

// What the frame keeps outside the registers while the callee runs: every
// register it could have kept it in is loaded with a sentinel. Tests call
// from one thread at a time.
struct WordCallScratch {
    const void* entry;
    WordCallOutcome* outcome;
    std::uint32_t framePointer;
    std::uint32_t stackBeforePushes;
    std::uint32_t result;
    std::uint32_t sentinels[kCalleeSavedCount];
};

extern "C" {
WordCallScratch wordCallScratch;
void callWithWordsFrame(const void* entry, const std::uint32_t* words, int wordCount, WordCallOutcome* outcome);
}

static_assert(sizeof(WordCallScratch) == 36, "the frame addresses the scratch record by offset");

// cdecl: entry 8(%ebp), words 12(%ebp), count 16(%ebp), outcome 20(%ebp).
// Scratch: entry 0, outcome 4, frame pointer 8, stack before pushes 12,
// result 16, sentinels 20..32. Outcome: eax 0, floatBits 4, imbalance 8,
// floatsPushed 12, calleeSaved 16..28.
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
    movl %ebx, _wordCallScratch+4
    movl 8(%ebp), %eax
    movl %eax, _wordCallScratch+0
    movl %ebp, _wordCallScratch+8
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, _wordCallScratch+12
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl _wordCallScratch+20, %ebx
    movl _wordCallScratch+24, %esi
    movl _wordCallScratch+28, %edi
    movl _wordCallScratch+32, %ebp
    movl $0x5A5A5A5A, %eax
    call *_wordCallScratch+0
    movl %eax, _wordCallScratch+16
    movl _wordCallScratch+4, %eax
    movl %ebx, 16(%eax)
    movl %esi, 20(%eax)
    movl %edi, 24(%eax)
    movl %ebp, 28(%eax)
    movl %eax, %ebx
    movl _wordCallScratch+8, %ebp
    movl _wordCallScratch+16, %eax
    movl %eax, 0(%ebx)
    movl _wordCallScratch+12, %eax
    subl %esp, %eax
    movl %eax, 8(%ebx)
    movl _wordCallScratch+12, %esp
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
    WordCallOutcome outcome{0, kNoFloatResult, 0, 0, {}};
    for (int reg = 0; reg < kCalleeSavedCount; ++reg) {
        wordCallScratch.sentinels[reg] = kCalleeSavedSentinels[reg];
    }
    callWithWordsFrame(entry, words, wordCount, &outcome);
    // The pushed count is taken modulo the eight x87 registers; more than
    // four means the call popped values it did not own.
    if (outcome.floatsPushed > 4) {
        outcome.floatsPushed -= 8;
    }
    return outcome;
}

std::string changedCalleeSavedRegisters(const WordCallOutcome& outcome)
{
    static const char* const names[kCalleeSavedCount] = {"ebx", "esi", "edi", "ebp"};
    std::string changed;
    for (int reg = 0; reg < kCalleeSavedCount; ++reg) {
        if (outcome.calleeSaved[reg] != kCalleeSavedSentinels[reg]) {
            changed += changed.empty() ? names[reg] : std::string(" ") + names[reg];
        }
    }
    return changed;
}
