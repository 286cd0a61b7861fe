#pragma once
// Where the frame's row loops sit in the code. The same loop runs up to a
// third slower when its top lands at some positions within a 64-byte code
// line (measured on this project's development machine: the widening at
// offsets 0 and 8, the 16-bit scaling at 0, 8 and 24, both fast at 40 and
// 56), so a change of the code linked ahead of it could slow the swap by a
// fifth with no change of its own. Each function that runs a loop over a
// frame's or a picture's pixels therefore starts a code line of its own,
// which puts its loop top where its own prologue leaves it, in every build
// and every program that links it. A Pentium's decoder wants a loop head
// on 16 bytes, which a 64-byte start gives the function's first
// instruction; tests/module checks the built DLL for every such function.
#define ROW_LOOP_PLACEMENT __attribute__((aligned(64)))
