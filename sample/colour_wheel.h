// The sample's scene: a fan of Gouraud triangles round a white centre, each
// rim vertex a hue, turning by a fixed angle per frame so any frame can be
// recomputed from its number alone.
#pragma once

#include <vector>

#include "sample_vertex.h"

constexpr int kWheelSegments = 24;
constexpr double kWheelRadiansPerFrame = 0.02;
constexpr unsigned kWheelBackgroundArgb = 0xFF182028u;

struct WheelTriangle {
    SampleVertex corners[3];  // centre, then two neighbouring rim vertices
};

struct HueColour {
    float r;
    float g;
    float b;
};

// Fully saturated colour for a hue in degrees: 0 red, 120 green, 240 blue.
HueColour colourOfHue(double degrees);

// The wheel for frame `frame`, centred in a width x height picture (pixels,
// y downward).
std::vector<WheelTriangle> colourWheelFrame(int frame, int width, int height);
