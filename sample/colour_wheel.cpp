/*
 * Places the rim vertices on a circle, gives each a hue by its index and joins neighbouring pairs
 * to the centre as triangles. The turn changes only the positions, so the colours travel with the
 * wheel.
 */
#include "colour_wheel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

SampleVertex vertexAt(double x, double y, HueColour colour) {
    SampleVertex vertex{};
    vertex.x = static_cast<float>(x);
    vertex.y = static_cast<float>(y);
    vertex.r = colour.r;
    vertex.g = colour.g;
    vertex.b = colour.b;
    vertex.a = 255.0f;
    vertex.ooz = 65535.0f;
    vertex.oow = 1.0f;
    return vertex;
}

}  // namespace

HueColour colourOfHue(double degrees) {
    // The inner remainder keeps the sign of its argument, so a full circle is added and reduced
    // again: -90 becomes 270, which is 4.5 sixths. That is sector 4 with rising at 127.5, giving
    // red 127.5, green 0 and blue 255.
    const double hue = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0) / 60.0;
    const int sector = static_cast<int>(hue) % 6;
    const float rising = static_cast<float>(255.0 * (hue - std::floor(hue)));
    const float falling = 255.0f - rising;
    switch (sector) {
    case 0: return {255.0f, rising, 0.0f};
    case 1: return {falling, 255.0f, 0.0f};
    case 2: return {0.0f, 255.0f, rising};
    case 3: return {0.0f, falling, 255.0f};
    case 4: return {rising, 0.0f, 255.0f};
    default: return {255.0f, 0.0f, falling};
    }
}

std::vector<WheelTriangle> colourWheelFrame(int frame, int width, int height) {
    const double centreX = width / 2.0;
    const double centreY = height / 2.0;
    // Taken from the shorter side so the wheel fits both ways: a height of 480 gives a radius of
    // 216, leaving 24 pixels above and below.
    const double radius = 0.45 * std::min(width, height);
    const double turn = frame * kWheelRadiansPerFrame;
    const SampleVertex centre = vertexAt(centreX, centreY, {255.0f, 255.0f, 255.0f});

    std::vector<SampleVertex> rim;
    for (int i = 0; i < kWheelSegments; ++i) {
        const double angle = turn + 2.0 * kPi * i / kWheelSegments;
        rim.push_back(vertexAt(centreX + radius * std::cos(angle), centreY + radius * std::sin(angle),
                               colourOfHue(360.0 * i / kWheelSegments)));
    }
    std::vector<WheelTriangle> wheel;
    for (int i = 0; i < kWheelSegments; ++i) {
        // The index wraps so that the last triangle, from rim vertex 23, closes the wheel at
        // vertex 0.
        wheel.push_back(WheelTriangle{{centre, rim[i], rim[(i + 1) % kWheelSegments]}});
    }
    return wheel;
}
