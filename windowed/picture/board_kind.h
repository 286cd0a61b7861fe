#pragma once
// Which board the application drives, told from its own hardware query:
// what decides the gamma the board's video output applies.

#include <cstdint>

enum class BoardKind : std::uint8_t { None, VoodooGraphics, Voodoo2, Rush };

// The query's result array: the board count, then four boards of nine words
// each: type, frame-buffer RAM, fbiRev, texel units, SLI, and two texel
// units' { revision, RAM }.
constexpr int kQueryBoards = 4;
constexpr int kQueryWordsPerBoard = 9;
constexpr int kQueryWords = 1 + kQueryBoards * kQueryWordsPerBoard;  // 148 bytes

struct HardwareQuery {
    std::uint32_t words[kQueryWords];
};

// None for a board the result does not describe or of a type we do not know.
BoardKind boardKindOf(const HardwareQuery& query, std::uint32_t board);
