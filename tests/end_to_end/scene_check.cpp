#include "scene_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "wheel_scene.h"

namespace {

// A 5-bit channel keeps the top bits of the 8-bit value and the display
// widens it again, so it may land up to a step (8) below or, when the low
// bits are refilled, above; 6-bit green has a step of 4. One more for the
// board's sub-pixel snapping of the vertices.
constexpr double kRedBlueTolerance = 9.0;
constexpr double kGreenTolerance = 5.0;

bool channelMatches(int seen, double wanted, double tolerance) { return std::fabs(seen - wanted) <= tolerance; }

}  // namespace

SceneComparison compareWithScene(const Picture& picture, int frame) {
    SceneComparison comparison{0, 0, std::string()};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The board colours a pixel by the scene at the pixel's centre.
            const SceneColour wanted = sceneColourAt(frame, picture.width, picture.height, x + 0.5, y + 0.5);
            if (wanted.region == SceneRegion::outline) {
                continue;
            }
            ++comparison.compared;
            const Rgb8 seen = pixelAt(picture, x, y);
            if (channelMatches(seen.r, wanted.colour.r, kRedBlueTolerance) &&
                channelMatches(seen.g, wanted.colour.g, kGreenTolerance) &&
                channelMatches(seen.b, wanted.colour.b, kRedBlueTolerance)) {
                continue;
            }
            if (++comparison.mismatched <= 5) {
                char line[160];
                std::snprintf(line, sizeof line, "(%d, %d) %s: saw %d %d %d, wanted %.1f %.1f %.1f\n", x, y,
                              wanted.region == SceneRegion::wheel ? "wheel" : "background", seen.r, seen.g, seen.b,
                              wanted.colour.r, wanted.colour.g, wanted.colour.b);
                comparison.firstMismatches += line;
            }
        }
    }
    return comparison;
}

int saturatedPixels(const Picture& picture) {
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb8 p = pixelAt(picture, x, y);
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) >= 96) {
                ++count;
            }
        }
    }
    return count;
}
