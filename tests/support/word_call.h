#pragma once
// Calls a stdcall entry with a given list of 32-bit argument words and
// reports what came back and what the call did to the stacks and to the
// registers the callee must keep. The tests call every export through this
// one helper, so a row's argument count is data rather than a function
// signature.

#include <cstdint>
#include <string>

// The registers a stdcall callee must give back as it found them, in the
// order of WordCallOutcome::calleeSaved.
enum CalleeSavedRegister { kEbx, kEsi, kEdi, kEbp, kCalleeSavedCount };

struct WordCallOutcome {
    std::uint32_t eax;
    // st(0) stored as a single, when the call left a value on the x87 stack;
    // otherwise kNoFloatResult.
    std::uint32_t floatBits;
    // Bytes the callee left on the stack beyond the argument words it was
    // given (negative: it took more). Zero for a correct stdcall callee.
    std::int32_t stackImbalance;
    // x87 registers the call left pushed: 1 for a floating result, else 0.
    std::int32_t floatsPushed;
    // What ebx, esi, edi and ebp held on return; each was loaded with its
    // sentinel just before the call.
    std::uint32_t calleeSaved[kCalleeSavedCount];
};

constexpr std::uint32_t kNoFloatResult = 0xFFFFFFFFu;
// Loaded into eax before the call, so a path that should clear it but does not shows.
constexpr std::uint32_t kEaxBeforeCall = 0x5A5A5A5Au;
// Loaded into ebx, esi, edi and ebp before the call: values no code would
// leave there by chance, and none a valid address.
constexpr std::uint32_t kCalleeSavedSentinels[kCalleeSavedCount] = {0xB0B0B0B1u, 0x51515153u, 0xD1D1D1D5u,
                                                                   0xBDBDBDB7u};

WordCallOutcome callWithWords(const void* entry, const std::uint32_t* words, int wordCount);

// The names of the callee-saved registers the call did not give back, e.g.
// "esi ebp"; empty for a correct callee.
std::string changedCalleeSavedRegisters(const WordCallOutcome& outcome);
