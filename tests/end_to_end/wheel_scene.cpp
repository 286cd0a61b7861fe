#include "wheel_scene.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRimVertices = 24;
constexpr double kTurnPerFrame = 0.02;
constexpr double kRadiusShare = 0.45;
constexpr Rgb kWhite{255, 255, 255};

double clampUnit(double value) { return std::min(1.0, std::max(0.0, value)); }

}  // namespace

Rgb saturatedHue(double degrees) {
    // Each channel is a trapezoid over the six 60-degree sectors.
    const double h = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0) / 60.0;
    return Rgb{255.0 * clampUnit(std::fabs(h - 3.0) - 1.0), 255.0 * clampUnit(2.0 - std::fabs(h - 2.0)),
               255.0 * clampUnit(2.0 - std::fabs(h - 4.0))};
}

SceneColour sceneColourAt(int frame, int width, int height, double x, double y) {
    const double centreX = width / 2.0;
    const double centreY = height / 2.0;
    const double radius = kRadiusShare * std::min(width, height);
    const double segment = 2.0 * kPi / kRimVertices;

    // The triangle whose wedge holds the point: rim vertices `first` and
    // `first + 1`, counted from the wheel's turned starting angle.
    const double dx = x - centreX;
    const double dy = y - centreY;
    double angle = std::atan2(dy, dx) - frame * kTurnPerFrame;
    angle = std::fmod(std::fmod(angle, 2.0 * kPi) + 2.0 * kPi, 2.0 * kPi);
    const int first = std::min(static_cast<int>(angle / segment), kRimVertices - 1);
    const double within = angle - first * segment;  // 0..segment from the first rim vertex

    // In polar form the barycentric weights of centre C, rim vertices A, B of
    // an isosceles triangle are: A share = r sin(segment - within) /
    // (R sin segment), B share = r sin(within) / (R sin segment), C the rest.
    const double distance = std::hypot(dx, dy);
    const double shareA = distance * std::sin(segment - within) / (radius * std::sin(segment));
    const double shareB = distance * std::sin(within) / (radius * std::sin(segment));
    const double shareCentre = 1.0 - shareA - shareB;

    // shareCentre falls from 1 at the centre to 0 on the rim edge, across the
    // edge's distance from the centre.
    const double pixelsInside = shareCentre * radius * std::cos(segment / 2.0);
    if (pixelsInside < -1.0) {
        return SceneColour{SceneRegion::background, kSceneBackground};
    }
    if (pixelsInside < 1.0) {
        return SceneColour{SceneRegion::outline, kSceneBackground};
    }
    const Rgb a = saturatedHue(360.0 * first / kRimVertices);
    const Rgb b = saturatedHue(360.0 * (first + 1) / kRimVertices);
    return SceneColour{SceneRegion::wheel,
                       Rgb{shareCentre * kWhite.r + shareA * a.r + shareB * b.r,
                           shareCentre * kWhite.g + shareA * a.g + shareB * b.g,
                           shareCentre * kWhite.b + shareA * a.b + shareB * b.b}};
}
