/*
 * Picks a resolution in one pass over a fixed table: an exact match returns at once, otherwise the
 * candidate with the fewest pixels that covers the client area in both directions wins.
 */
#include "board_resolution.h"

namespace {

constexpr BoardResolution kBoardResolutions[] = {
    {0, 320, 200},  {1, 320, 240},  {2, 400, 256},   {3, 512, 384},    {4, 640, 200},    {5, 640, 350},
    {6, 640, 400},  {7, 640, 480},  {8, 800, 600},   {9, 960, 720},    {10, 856, 480},   {11, 512, 256},
    {12, 1024, 768}, {13, 1280, 1024}, {14, 1600, 1200}, {15, 400, 300},
};

long long pixelCount(const BoardResolution& resolution) {
    return static_cast<long long>(resolution.width) * resolution.height;
}

}  // namespace

bool chooseBoardResolution(int clientWidth, int clientHeight, BoardResolution& chosen) {
    const BoardResolution* best = nullptr;
    for (const BoardResolution& candidate : kBoardResolutions) {
        if (candidate.width == clientWidth && candidate.height == clientHeight) {
            chosen = candidate;
            return true;
        }
        // A 380 x 290 client first finds 512 x 384 (196608 pixels), which 400 x 300 (120000
        // pixels) at the end of the table replaces.
        if (candidate.width >= clientWidth && candidate.height >= clientHeight &&
            (best == nullptr || pixelCount(candidate) < pixelCount(*best))) {
            best = &candidate;
        }
    }
    if (best == nullptr) {
        return false;
    }
    chosen = *best;
    return true;
}
