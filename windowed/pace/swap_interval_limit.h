#pragma once
// The longest swap interval a windowed swap waits for, which the pace and
// the player's swap interval setting both hold intervals to.

#include <cstdint>

// Larger intervals count as this many periods, so a garbage word cannot
// freeze the game.
constexpr std::uint32_t kLongestSwapInterval = 8;
