#include "rasterizer.h"

#include <algorithm>
#include <cmath>

namespace {

// Positions are held in fixed point so the edge tests are exact integers:
// a pixel centre that lies on a shared edge gets the same answer from both
// triangles, which floating point cannot promise.
constexpr int kSubpixelSteps = 16;
constexpr std::int64_t kHalfPixel = kSubpixelSteps / 2;

// Keeps every edge product well inside 64 bits (2^22 pixels * 16 = 2^26).
constexpr double kCoordinateLimit = 4194304.0;

struct FixedPoint {
    std::int64_t x;
    std::int64_t y;
};

// E(p) = stepX * p.x + stepY * p.y + offset is the signed, doubled area of
// the edge and p; positive on the triangle's side once the winding is fixed.
struct EdgeFunction {
    std::int64_t stepX;
    std::int64_t stepY;
    std::int64_t offset;
    std::int64_t minimum;  // 0 for top and left edges, 1 for the rest
};

bool snapToFixed(const GlideVertex& vertex, FixedPoint& snapped) {
    // The negated comparison also rejects NaN.
    if (!(std::fabs(vertex.x) <= kCoordinateLimit) || !(std::fabs(vertex.y) <= kCoordinateLimit)) {
        return false;
    }
    snapped.x = std::llround(static_cast<double>(vertex.x) * kSubpixelSteps);
    snapped.y = std::llround(static_cast<double>(vertex.y) * kSubpixelSteps);
    return true;
}

// With y downward and the interior on the positive side, an edge running
// upward has the interior to its right (a left edge), and a horizontal edge
// running rightward has the interior below it (a top edge).
EdgeFunction makeEdge(FixedPoint from, FixedPoint to) {
    const std::int64_t dx = to.x - from.x;
    const std::int64_t dy = to.y - from.y;
    const bool topOrLeft = dy < 0 || (dy == 0 && dx > 0);
    return EdgeFunction{-dy, dx, dy * from.x - dx * from.y, topOrLeft ? 0 : 1};
}

std::int64_t evaluate(const EdgeFunction& edge, std::int64_t x, std::int64_t y) {
    return edge.stepX * x + edge.stepY * y + edge.offset;
}

std::int64_t floorDivide(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) {
        --quotient;
    }
    return quotient;
}

// Pixel indices whose centres fall within [low, high] (fixed point).
void centresWithin(std::int64_t low, std::int64_t high, int limit, int& first, int& last) {
    const std::int64_t firstCentre = -floorDivide(-(low - kHalfPixel), kSubpixelSteps);
    const std::int64_t lastCentre = floorDivide(high - kHalfPixel, kSubpixelSteps);
    first = static_cast<int>(std::max<std::int64_t>(firstCentre, 0));
    last = static_cast<int>(std::min<std::int64_t>(lastCentre, limit - 1));
}

int roundChannel(float value) {
    // Written so that NaN lands on zero instead of an undefined conversion.
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 255.0f) {
        return 255;
    }
    return static_cast<int>(value + 0.5f);
}

}  // namespace

std::uint16_t rgb565FromArgb(std::uint32_t argbColour) {
    const std::uint32_t red = (argbColour >> 16) & 0xFF;
    const std::uint32_t green = (argbColour >> 8) & 0xFF;
    const std::uint32_t blue = argbColour & 0xFF;
    return static_cast<std::uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

std::uint16_t rgb565FromChannels(float red, float green, float blue) {
    const std::uint32_t argb = (static_cast<std::uint32_t>(roundChannel(red)) << 16) |
                               (static_cast<std::uint32_t>(roundChannel(green)) << 8) |
                               static_cast<std::uint32_t>(roundChannel(blue));
    return rgb565FromArgb(argb);
}

void clearFrame(FrameBuffer& frame, std::uint32_t argbColour) {
    if (frame.pixels == nullptr) {
        return;
    }
    const std::uint16_t packed = rgb565FromArgb(argbColour);
    for (int y = 0; y < frame.height; ++y) {
        std::uint16_t* row = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stridePixels;
        std::fill(row, row + frame.width, packed);
    }
}

void drawGouraudTriangle(FrameBuffer& frame, const GlideVertex& a, const GlideVertex& b,
                         const GlideVertex& c) {
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) {
        return;
    }
    FixedPoint p0, p1, p2;
    if (!snapToFixed(a, p0) || !snapToFixed(b, p1) || !snapToFixed(c, p2)) {
        return;
    }
    const GlideVertex* v0 = &a;
    const GlideVertex* v1 = &b;
    const GlideVertex* v2 = &c;
    std::int64_t doubledArea = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (doubledArea == 0) {
        return;
    }
    if (doubledArea < 0) {
        std::swap(p1, p2);
        std::swap(v1, v2);
        doubledArea = -doubledArea;
    }

    // Each edge function is the weight of the vertex facing it.
    const EdgeFunction facing0 = makeEdge(p1, p2);
    const EdgeFunction facing1 = makeEdge(p2, p0);
    const EdgeFunction facing2 = makeEdge(p0, p1);

    int firstX, lastX, firstY, lastY;
    centresWithin(std::min({p0.x, p1.x, p2.x}), std::max({p0.x, p1.x, p2.x}), frame.width, firstX,
                  lastX);
    centresWithin(std::min({p0.y, p1.y, p2.y}), std::max({p0.y, p1.y, p2.y}), frame.height, firstY,
                  lastY);
    if (firstX > lastX || firstY > lastY) {
        return;
    }

    const double inverseArea = 1.0 / static_cast<double>(doubledArea);
    const std::int64_t firstCentreX = static_cast<std::int64_t>(firstX) * kSubpixelSteps + kHalfPixel;
    for (int y = firstY; y <= lastY; ++y) {
        const std::int64_t centreY = static_cast<std::int64_t>(y) * kSubpixelSteps + kHalfPixel;
        std::int64_t weight0 = evaluate(facing0, firstCentreX, centreY);
        std::int64_t weight1 = evaluate(facing1, firstCentreX, centreY);
        std::int64_t weight2 = evaluate(facing2, firstCentreX, centreY);
        std::uint16_t* row = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stridePixels;
        for (int x = firstX; x <= lastX; ++x) {
            if (weight0 >= facing0.minimum && weight1 >= facing1.minimum &&
                weight2 >= facing2.minimum) {
                const double share0 = static_cast<double>(weight0) * inverseArea;
                const double share1 = static_cast<double>(weight1) * inverseArea;
                const double share2 = static_cast<double>(weight2) * inverseArea;
                row[x] = rgb565FromChannels(
                    static_cast<float>(share0 * v0->r + share1 * v1->r + share2 * v2->r),
                    static_cast<float>(share0 * v0->g + share1 * v1->g + share2 * v2->g),
                    static_cast<float>(share0 * v0->b + share1 * v1->b + share2 * v2->b));
            }
            weight0 += facing0.stepX * kSubpixelSteps;
            weight1 += facing1.stepX * kSubpixelSteps;
            weight2 += facing2.stepX * kSubpixelSteps;
        }
    }
}

GlideVertex flipToUpperLeftOrigin(const GlideVertex& vertex, int frameHeight) {
    GlideVertex flipped = vertex;
    flipped.y = static_cast<float>(frameHeight) - vertex.y;
    return flipped;
}
