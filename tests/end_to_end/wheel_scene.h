// What the sample's picture must show, worked out from how its scene is
// defined rather than from its code, so a fault there shows as a difference:
// a dark blue-grey background and, centred in the picture, a wheel of 24
// Gouraud triangles round a white centre whose rim vertices are fully
// saturated hues 15 degrees apart (red first, at angle 0), 0.45 of the
// picture's smaller side from the centre, turning 0.02 radians a frame.
#pragma once

struct Rgb {
    double r;
    double g;
    double b;
};

constexpr Rgb kSceneBackground{0x18, 0x20, 0x28};

enum class SceneRegion {
    background,
    wheel,
    outline,  // within a pixel of the wheel's edge, where either answer is right
};

struct SceneColour {
    SceneRegion region;
    Rgb colour;  // the background, or the wheel's colour blended at that point
};

// Fully saturated colour of a hue in degrees (0 red, 120 green, 240 blue),
// channels 0..255.
Rgb saturatedHue(double degrees);

// The colour at (x, y) (pixels, y downward) of frame `frame` in a width x
// height picture. A negative frame turns the wheel the other way.
SceneColour sceneColourAt(int frame, int width, int height, double x, double y);
