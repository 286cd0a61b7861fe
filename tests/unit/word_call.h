#pragma once
// Calls a stdcall entry with a given list of 32-bit argument words and
// reports what came back and what the call did to the stacks. The tests call
// every export through this one helper, so a row's argument count is data
// rather than a function signature.

#include <cstdint>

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
};

constexpr std::uint32_t kNoFloatResult = 0xFFFFFFFFu;
// Loaded into eax before the call, so a path that should clear it but does not shows.
constexpr std::uint32_t kEaxBeforeCall = 0x5A5A5A5Au;

WordCallOutcome callWithWords(const void* entry, const std::uint32_t* words, int wordCount);
