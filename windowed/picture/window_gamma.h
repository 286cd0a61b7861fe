#pragma once
// The gamma the board's video output would give the window's picture: the
// board the application drives, the value in force since the open, the
// player's overrides, and the lookup tables made from them.

#include <windows.h>

#include <cstdint>

#include "board_kind.h"
#include "gamma_overrides.h"
#include "gamma_tables.h"

struct WindowGamma {
    // A windowed session's picture is open: only then is there a gamma to
    // follow, and the next open starts from the board's default anyway. Set
    // and cleared by the session.
    bool pictureOpen;
    // The application's latest successful hardware query, and its board.
    bool queried;
    HardwareQuery query;
    std::uint32_t selectedBoard;
    // The latest value since the open that the board defines.
    bool valueSet;
    std::uint32_t valueBits;
    // The runtime was seen setting the screen's own ramp, at an open or for
    // a value: the window adds none for the rest of the process. A runtime
    // that set it at the first open shows no change at the next.
    bool screenRampChanged;
    bool overridesRead;
    GammaOverrides overrides;
    // What the tables were made from, when a gamma applies.
    bool applies;
    ChannelGamma tablesFor[kChannels];
    GammaTables tables;
};

extern WindowGamma windowGamma;

constexpr std::uint32_t kVoodooGraphicsDefaultGamma = 0x3FD9999A;  // 1.7F
constexpr std::uint32_t kVoodoo2DefaultGamma = 0x3FA66666;         // 1.3F

// +0, +inf and finite values above 0: what the board's table is made of.
bool boardDefinesGamma(std::uint32_t valueBits);

// How the tables are made: through a pointer, so tests can count the builds.
using GammaTableBuilder = void (*)(const GammaCurve (&curves)[kChannels], GammaTables* tables);
extern GammaTableBuilder gammaTableBuilder;

// The tables for the picture, or null when the raw frame is what the board
// would show.
const GammaTables* windowGammaTables();

// After the runtime's open: the board's default is in force again.
void startWindowGamma(bool screenRampChanged);
// After the application's query, selection or value changed what is known.
void refreshWindowGamma();

// The screen's gamma ramp, to tell whether the runtime changed it.
struct ScreenRamp {
    bool read;
    WORD levels[3][256];
};

ScreenRamp screenRamp();
// False when either ramp could not be read.
bool screenRampChangedSince(const ScreenRamp& before);
