// Software stand-in for the board's triangle engine: flat 5:6:5 colour
// buffers, clears and Gouraud-shaded triangles. No Windows calls, so the
// unit tests can exercise it on their own.
#pragma once

#include <cstddef>
#include <cstdint>

// A 5:6:5 colour buffer owned by the caller. stridePixels lets a buffer be a
// window into a larger allocation (the tests use that to catch stray writes).
struct FrameBuffer {
    std::uint16_t* pixels;
    int width;
    int height;
    int stridePixels;
};

struct GlideTextureCoordinates {
    float sow;
    float tow;
    float oow;
};

// Same memory layout as the vertex an application hands to grDrawTriangle,
// so the stand-in can read the application's pointer directly.
struct GlideVertex {
    float x;
    float y;
    float z;
    float r;
    float g;
    float b;
    float ooz;
    float a;
    float oow;
    GlideTextureCoordinates textureUnits[3];
};

static_assert(sizeof(GlideVertex) == 72, "vertex must match the application's layout");
static_assert(offsetof(GlideVertex, r) == 12, "vertex must match the application's layout");
static_assert(offsetof(GlideVertex, ooz) == 24, "vertex must match the application's layout");
static_assert(offsetof(GlideVertex, a) == 28, "vertex must match the application's layout");
static_assert(offsetof(GlideVertex, oow) == 32, "vertex must match the application's layout");
static_assert(offsetof(GlideVertex, textureUnits) == 36, "vertex must match the application's layout");

// Keeps the top bits of each channel; alpha is dropped.
std::uint16_t rgb565FromArgb(std::uint32_t argbColour);

// Channels are 0..255; out-of-range values are clamped, fractions rounded
// to the nearest 8-bit step before the low bits are dropped.
std::uint16_t rgb565FromChannels(float red, float green, float blue);

void clearFrame(FrameBuffer& frame, std::uint32_t argbColour);

// Vertices are in pixels with y downward; pixel (x, y) is sampled at
// (x + 0.5, y + 0.5) and positions are snapped to 1/16 pixel. Pixels on an
// edge belong to the triangle only if it is a top or left edge, so meshes
// cover every pixel once. Either winding; degenerate triangles and vertices
// that are not finite or beyond +/-4M pixels draw nothing.
void drawGouraudTriangle(FrameBuffer& frame, const GlideVertex& a, const GlideVertex& b,
                         const GlideVertex& c);

// For a window opened with the origin at the lower left: maps the vertex to
// y downward so it can be passed to drawGouraudTriangle.
GlideVertex flipToUpperLeftOrigin(const GlideVertex& vertex, int frameHeight);
