/*
 * Draws triangles and clears into small in-memory 16-bit buffers and compares the pixels with
 * results worked out by hand or drawn a second way. Mesh builders produce triangles that tile a
 * known area, and writesPerPixel counts the hits on each pixel, so both gaps and double writes
 * along shared edges show up. GuardedFrame surrounds a buffer with a known value to expose writes
 * beyond its bounds. Tables of cases feed the parameterised tests; where a case has a name it
 * becomes part of the test's name, so names within a table must be unique and hold only letters,
 * digits and underscores.
 */
#include "rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Triangle {
    GlideVertex a;
    GlideVertex b;
    GlideVertex c;
};

struct Point {
    float x;
    float y;
};

struct Colour {
    float r;
    float g;
    float b;
};

GlideVertex vertexAt(Point p, Colour colour = {255.0f, 255.0f, 255.0f}) {
    // Value-initialised, so the fields not set below are zero rather than indeterminate.
    GlideVertex v{};
    v.x = p.x;
    v.y = p.y;
    v.r = colour.r;
    v.g = colour.g;
    v.b = colour.b;
    v.oow = 1.0f;
    return v;
}

Triangle triangleAt(Point a, Point b, Point c) {
    return Triangle{vertexAt(a), vertexAt(b), vertexAt(c)};
}

// Written out independently of the code under test.
std::uint16_t expected565(int r, int g, int b) {
    // Expects channels in 0..255; a larger value would spill into the neighbouring field. Example:
    // (0x12, 0x34, 0x56) gives 2, 13 and 10, which pack to 0x1000 | 0x01A0 | 0x000A = 0x11AA.
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// A buffer whose backing store is larger than the buffer itself, so any
// write outside it lands on a canary value.
struct GuardedFrame {
    // Fills the buffer as well as the margin, so a pixel inside that still holds this value counts
    // as not drawn.
    static constexpr std::uint16_t kCanary = 0xA5A5;
    std::vector<std::uint16_t> storage;
    int storageWidth;
    int storageHeight;
    int left;
    int top;
    // Points into `storage`, so a copied GuardedFrame would still draw into the original's memory.
    // Construct it in place and never resize `storage`.
    FrameBuffer frame;

    // The margin goes on all four sides, and the stride is the full storage width. For (9, 7, 3)
    // the storage is 15 by 13 and pixel (0, 0) sits at index 3 * 15 + 3 = 48. Code that steps rows
    // by width instead of stride therefore lands in the wrong place.
    GuardedFrame(int width, int height, int margin)
        : storage(static_cast<size_t>((width + 2 * margin) * (height + 2 * margin)), kCanary),
          storageWidth(width + 2 * margin),
          storageHeight(height + 2 * margin),
          left(margin),
          top(margin) {
        frame = FrameBuffer{storage.data() + top * storageWidth + left, width, height, storageWidth};
    }

    std::uint16_t at(int x, int y) const { return frame.pixels[y * frame.stridePixels + x]; }

    // Counts margin elements that no longer hold the canary. It sees changes of value only, so the
    // colours a test draws must not pack to kCanary.
    int strayWrites() const {
        int count = 0;
        for (int y = 0; y < storageHeight; ++y) {
            for (int x = 0; x < storageWidth; ++x) {
                const bool inside = x >= left && x < left + frame.width && y >= top &&
                                    y < top + frame.height;
                if (!inside && storage[y * storageWidth + x] != kCanary) {
                    ++count;
                }
            }
        }
        return count;
    }
};

// How many of the triangles wrote each pixel. Every triangle is drawn white
// onto its own black buffer, so overlaps show up as counts above one.
std::vector<int> writesPerPixel(int width, int height, const std::vector<Triangle>& triangles) {
    std::vector<int> counts(static_cast<size_t>(width * height), 0);
    std::vector<std::uint16_t> scratch(static_cast<size_t>(width * height));
    FrameBuffer frame{scratch.data(), width, height, width};
    // Taken by value, so forcing the colours to white leaves the caller's mesh as it was.
    for (Triangle t : triangles) {
        for (GlideVertex* v : {&t.a, &t.b, &t.c}) {
            v->r = v->g = v->b = 255.0f;
        }
        // Cleared before each triangle, so a nonzero pixel afterwards belongs to this triangle
        // alone. White packs to 0xFFFF and black to 0, which makes the nonzero test below exact.
        clearFrame(frame, 0xFF000000u);
        drawGouraudTriangle(frame, t.a, t.b, t.c);
        for (size_t i = 0; i < scratch.size(); ++i) {
            counts[i] += scratch[i] != 0 ? 1 : 0;
        }
    }
    return counts;
}

// --- meshes -----------------------------------------------------------------

struct Rectangle {
    float left;
    float top;
    float right;
    float bottom;
};

// Both halves are wound the same way and share one diagonal, top left to bottom right or, with
// `otherDiagonal`, top right to bottom left. Pixels whose centres lie on that diagonal must go to
// just one half.
std::vector<Triangle> splitQuad(Rectangle r, bool otherDiagonal) {
    const Point tl{r.left, r.top}, tr{r.right, r.top}, br{r.right, r.bottom}, bl{r.left, r.bottom};
    if (otherDiagonal) {
        return {triangleAt(tl, tr, bl), triangleAt(tr, br, bl)};
    }
    return {triangleAt(tl, tr, br), triangleAt(tl, br, bl)};
}

// Rim points walk the rectangle's perimeter, so the fan's union is exactly
// the rectangle and every spoke is an edge shared by two triangles.
std::vector<Triangle> fanOverRectangle(Rectangle r, Point centre, int pointsPerSide) {
    std::vector<Point> rim;
    const Point corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    for (int side = 0; side < 4; ++side) {
        const Point from = corners[side];
        const Point to = corners[(side + 1) % 4];
        // Stops short of the side's end corner, because the next side starts there. Including it
        // would add a duplicate rim point and a triangle with no area. Seven points per side give
        // 28 rim points.
        for (int i = 0; i < pointsPerSide; ++i) {
            const float t = static_cast<float>(i) / pointsPerSide;
            rim.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
    }
    std::vector<Triangle> fan;
    for (size_t i = 0; i < rim.size(); ++i) {
        // The modulo joins the last rim point to the first and closes the fan. `centre` has to lie
        // inside the rectangle for the triangles to tile it without overlap.
        fan.push_back(triangleAt(centre, rim[i], rim[(i + 1) % rim.size()]));
    }
    return fan;
}

// Interior grid points are moved by a fixed pseudo-random offset so edges
// cross pixel centres at many slopes; the outer ring stays on the rectangle.
std::vector<Triangle> jitteredGrid(Rectangle r, int cells, unsigned seed) {
    std::vector<Point> points;
    const float cellWidth = (r.right - r.left) / cells;
    const float cellHeight = (r.bottom - r.top) / cells;
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            Point p{r.left + i * cellWidth, r.top + j * cellHeight};
            if (i > 0 && i < cells && j > 0 && j < cells) {
                // Unsigned arithmetic, so the overflow wraps and the same seed gives the same mesh
                // on each run. The shift below skips the low bits, which repeat after short
                // periods in a generator of this kind.
                seed = seed * 1103515245u + 12345u;
                // The remainder 0..999 becomes -0.5..0.499 and then about -0.4..0.4 of a cell.
                // Staying under half a cell keeps neighbouring columns in order; the y offset does
                // the same for rows.
                p.x += cellWidth * (static_cast<float>((seed >> 8) % 1000) / 1000.0f - 0.5f) * 0.8f;
                seed = seed * 1103515245u + 12345u;
                p.y += cellHeight * (static_cast<float>((seed >> 8) % 1000) / 1000.0f - 0.5f) * 0.8f;
            }
            points.push_back(p);
        }
    }
    std::vector<Triangle> mesh;
    // Points are stored row by row with cells + 1 in each row, since a row of cells has one more
    // point than it has cells.
    auto at = [&](int i, int j) { return points[static_cast<size_t>(j * (cells + 1) + i)]; };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const Point p00 = at(i, j), p10 = at(i + 1, j), p01 = at(i, j + 1), p11 = at(i + 1, j + 1);
            // Alternates the diagonal like a chessboard, so shared edges slope both ways. Each
            // cell adds two triangles next to each other in the list, which Winding::Alternating
            // relies on to give the two halves of a cell opposite windings.
            if ((i + j) % 2 == 0) {
                mesh.push_back(triangleAt(p00, p10, p11));
                mesh.push_back(triangleAt(p00, p11, p01));
            } else {
                mesh.push_back(triangleAt(p00, p10, p01));
                mesh.push_back(triangleAt(p10, p11, p01));
            }
        }
    }
    return mesh;
}

enum class Winding { AsBuilt, Reversed, Alternating };

std::vector<Triangle> withWinding(std::vector<Triangle> mesh, Winding winding) {
    for (size_t i = 0; i < mesh.size(); ++i) {
        const bool reverse = winding == Winding::Reversed || (winding == Winding::Alternating && i % 2 == 1);
        if (reverse) {
            // Swapping two corners turns the winding round and leaves the three edges where they
            // were, so the covered pixels must not change. In Alternating order, triangles 0 and 1
            // of a quad run along their shared edge in the same direction, which fails a fill rule
            // that depends on vertex order.
            std::swap(mesh[i].b, mesh[i].c);
        }
    }
    return mesh;
}

// --- fill rule --------------------------------------------------------------

struct CoverageCase {
    std::string name;
    std::vector<Triangle> mesh;
    std::function<bool(int, int)> expectedCovered;
};

std::function<bool(int, int)> pixelRange(int firstX, int lastX, int firstY, int lastY) {
    // Both ends are inclusive. A quad from x = 3 to 29 contains the centres 3.5 to 28.5, hence
    // pixels 3..28. Captured by copy, because the returned function outlives this call.
    return [=](int x, int y) { return x >= firstX && x <= lastX && y >= firstY && y <= lastY; };
}

std::vector<CoverageCase> coverageCases() {
    // A pixel is expected when its centre is inside the mesh, or on a top or left edge. For the
    // quad from 2.5 to 20.5, column 2 has its centre on the left edge and is kept, while column 20
    // has its centre on the right edge and is not, so the range is 2..19. In the two half squares
    // the long edge passes through the centres with x + y = 8; one half leaves them out and the
    // other keeps them, so together they fill the 8 by 8 square once.
    const std::vector<CoverageCase> base = {
        {"QuadSplitOnDiagonal", splitQuad({3, 2, 29, 21}, false), pixelRange(3, 28, 2, 20)},
        {"QuadSplitOnOtherDiagonal", splitQuad({3, 2, 29, 21}, true), pixelRange(3, 28, 2, 20)},
        // Edges through pixel centres: only the top and left ones keep them.
        {"QuadOnPixelCentres", splitQuad({2.5f, 3.5f, 20.5f, 17.5f}, false), pixelRange(2, 19, 3, 16)},
        {"FanAroundPixelCentre", fanOverRectangle({4, 3, 30, 22}, {16.5f, 12.5f}, 7), pixelRange(4, 29, 3, 21)},
        {"FanAroundPixelCorner", fanOverRectangle({4, 3, 30, 22}, {17, 13}, 5), pixelRange(4, 29, 3, 21)},
        {"FanAroundOffGridPoint", fanOverRectangle({1, 1, 31, 23}, {9.3125f, 15.6875f}, 6), pixelRange(1, 30, 1, 22)},
        {"JitteredGrid", jitteredGrid({1.5f, 2.25f, 30.75f, 21.5f}, 6, 7u), pixelRange(1, 30, 2, 20)},
        {"FineJitteredGrid", jitteredGrid({0, 0, 32, 24}, 12, 99u), pixelRange(0, 31, 0, 23)},
        // Top and left edges through centres are kept, the long edge is not.
        {"TopLeftHalfOfSquare",
         {triangleAt({0.5f, 0.5f}, {8.5f, 0.5f}, {0.5f, 8.5f})},
         [](int x, int y) { return x + y <= 7; }},
        // Here the long edge faces up and left, so it is kept instead.
        {"BottomRightHalfOfSquare",
         {triangleAt({8.5f, 0.5f}, {8.5f, 8.5f}, {0.5f, 8.5f})},
         [](int x, int y) { return x + y >= 8 && x <= 7 && y <= 7; }},
    };
    std::vector<CoverageCase> cases;
    for (const CoverageCase& c : base) {
        cases.push_back({c.name + "_AsBuilt", withWinding(c.mesh, Winding::AsBuilt), c.expectedCovered});
        cases.push_back({c.name + "_Reversed", withWinding(c.mesh, Winding::Reversed), c.expectedCovered});
        cases.push_back({c.name + "_Alternating", withWinding(c.mesh, Winding::Alternating), c.expectedCovered});
    }
    return cases;
}

void PrintTo(const CoverageCase& c, std::ostream* out) { *out << c.name; }

class MeshCoverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(MeshCoverage, EveryPixelInsideIsWrittenExactlyOnceAndNoneOutside) {
    // Two columns and two rows beyond the largest mesh, which spans 32 by 24, so writes just past
    // its right and bottom edges are counted too.
    const int width = 34, height = 26;
    const CoverageCase& c = GetParam();
    const std::vector<int> counts = writesPerPixel(width, height, c.mesh);
    int wrongPixels = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int expected = c.expectedCovered(x, y) ? 1 : 0;
            const int actual = counts[static_cast<size_t>(y * width + x)];
            // The increment runs for each mismatch, but only the first five are described. The
            // total still reaches the check after the loops.
            if (actual != expected && ++wrongPixels <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") written " << actual
                              << " times, expected " << expected;
            }
        }
    }
    EXPECT_EQ(wrongPixels, 0);
}

INSTANTIATE_TEST_SUITE_P(Meshes, MeshCoverage, ::testing::ValuesIn(coverageCases()),
                         [](const ::testing::TestParamInfo<CoverageCase>& info) { return info.param.name; });

// --- degenerate input -------------------------------------------------------

struct NothingDrawnCase {
    std::string name;
    Triangle triangle;
};

std::vector<NothingDrawnCase> nothingDrawnCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Each of these must be rejected for its own reason. The 0.01 pixel triangle has its top and
    // left edges meeting on the centre of pixel (6, 6), which the fill rule alone would keep, so
    // it has to vanish because of its size. The 1e30 triangle encloses the whole buffer and its
    // coordinates are finite, but they are far outside the range of an integer, and it is expected
    // to draw nothing rather than fill the buffer.
    return {
        {"AllAtOnePoint", triangleAt({5.5f, 5.5f}, {5.5f, 5.5f}, {5.5f, 5.5f})},
        {"TwoVerticesShared", triangleAt({2, 2}, {2, 2}, {20, 15})},
        {"CollinearDiagonal", triangleAt({1, 1}, {10, 10}, {20, 20})},
        {"CollinearThroughCentres", triangleAt({0, 4.5f}, {10, 4.5f}, {30, 4.5f})},
        {"SmallerThanSnappingGrid", triangleAt({6.5f, 6.5f}, {6.51f, 6.5f}, {6.5f, 6.51f})},
        {"NotANumber", triangleAt({nan, 2}, {30, 2}, {2, 20})},
        {"Infinite", triangleAt({2, 2}, {infinity, 2}, {2, 20})},
        {"BeyondCoordinateRange", triangleAt({-1e30f, -1e30f}, {1e30f, 0}, {0, 1e30f})},
    };
}

void PrintTo(const NothingDrawnCase& c, std::ostream* out) { *out << c.name; }

class NothingDrawn : public ::testing::TestWithParam<NothingDrawnCase> {};

TEST_P(NothingDrawn, LeavesEveryPixelAlone) {
    GuardedFrame guarded(32, 24, 4);
    const Triangle& t = GetParam().triangle;
    drawGouraudTriangle(guarded.frame, t.a, t.b, t.c);
    // Scans the buffer and its margin alike. Nothing is cleared first, so even a black pixel would
    // differ from the canary.
    for (size_t i = 0; i < guarded.storage.size(); ++i) {
        ASSERT_EQ(guarded.storage[i], GuardedFrame::kCanary) << "index " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Degenerate, NothingDrawn, ::testing::ValuesIn(nothingDrawnCases()),
                         [](const ::testing::TestParamInfo<NothingDrawnCase>& info) { return info.param.name; });

// --- Gouraud shading ----------------------------------------------------------

struct ShadingCase {
    std::string name;
    Colour colours[3];
    // The packed mean of the three colours, since each vertex weighs one third at the centroid.
    // For MixedColours, red is (240 + 30 + 0) / 3 = 90, green (30 + 180 + 90) / 3 = 100 and blue
    // (90 + 240 + 0) / 3 = 110.
    std::uint16_t centroid565;
};

std::vector<ShadingCase> shadingCases() {
    return {
        {"PrimaryColours", {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, expected565(85, 85, 85)},
        {"MixedColours", {{240, 30, 90}, {30, 180, 240}, {0, 90, 0}}, expected565(90, 100, 110)},
        {"Greys", {{255, 255, 255}, {0, 0, 0}, {45, 45, 45}}, expected565(100, 100, 100)},
    };
}

void PrintTo(const ShadingCase& c, std::ostream* out) { *out << c.name; }

// The largest difference over the three channels, in 565 steps: one step is 8 of 255 in red and
// blue but 4 in green. The shifted values promote to int, so a negative difference is handled by
// abs.
int channelDistance(std::uint16_t a, std::uint16_t b) {
    const int dr = std::abs((a >> 11) - (b >> 11));
    const int dg = std::abs(((a >> 5) & 0x3F) - ((b >> 5) & 0x3F));
    const int db = std::abs((a & 0x1F) - (b & 0x1F));
    return std::max(dr, std::max(dg, db));
}

class Shading : public ::testing::TestWithParam<std::tuple<ShadingCase, bool>> {};

TEST_P(Shading, CornersTakeTheirVertexColourAndTheCentroidTheAverage) {
    const ShadingCase& c = std::get<0>(GetParam());
    const bool reversed = std::get<1>(GetParam());
    const int width = 290, height = 256;
    // Large, so the colour changes by about one 8-bit step per pixel; the
    // centroid (128.5, 91.5) is the centre of pixel (128, 91).
    const Point corners[3] = {{4.5f, 4.5f}, {280.5f, 20.5f}, {100.5f, 249.5f}};
    Triangle t{vertexAt(corners[0], c.colours[0]), vertexAt(corners[1], c.colours[1]),
               vertexAt(corners[2], c.colours[2])};
    if (reversed) {
        // The colour travels with its vertex, so the loop below can go on pairing corners[i] with
        // colours[i] in their original order.
        std::swap(t.b, t.c);
    }
    // A separate white drawing tells which pixels are covered. The shaded buffer can't, because
    // the black vertex in Greys packs to 0, the same as an untouched pixel.
    const std::vector<int> covered = writesPerPixel(width, height, {t});
    std::vector<std::uint16_t> pixels(static_cast<size_t>(width * height), 0);
    FrameBuffer frame{pixels.data(), width, height, width};
    drawGouraudTriangle(frame, t.a, t.b, t.c);

    for (int corner = 0; corner < 3; ++corner) {
        int nearestIndex = -1;
        float nearestDistance = 1e9f;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (covered[static_cast<size_t>(y * width + x)] == 0) {
                    continue;
                }
                // The corners lie on pixel centres, and the fill rule may give a corner's own
                // pixel to no one, so the nearest covered pixel stands in for it.
                const float distance = std::hypot(x + 0.5f - corners[corner].x, y + 0.5f - corners[corner].y);
                if (distance < nearestDistance) {
                    nearestDistance = distance;
                    nearestIndex = y * width + x;
                }
            }
        }
        // Also protects the indexing below: if nothing was covered, the distance is still 1e9, and
        // the test ends here before nearestIndex = -1 is used.
        ASSERT_LE(nearestDistance, 2.0f) << "corner " << corner;
        const Colour& expected = c.colours[corner];
        const std::uint16_t expectedPacked =
            expected565(static_cast<int>(expected.r), static_cast<int>(expected.g), static_cast<int>(expected.b));
        // One step of tolerance, because the pixel found may be up to 2 pixels from the vertex and
        // its colour has already moved a little towards the others.
        EXPECT_LE(channelDistance(pixels[static_cast<size_t>(nearestIndex)], expectedPacked), 1)
            << "corner " << corner << " got 0x" << std::hex << pixels[static_cast<size_t>(nearestIndex)]
            << " expected about 0x" << expectedPacked;
    }
    // Compared exactly, as this pixel's centre is the centroid itself. A green of 99 instead of
    // 100 would already fail, packing as 24 rather than 25.
    EXPECT_EQ(pixels[91 * width + 128], c.centroid565);
}

INSTANTIATE_TEST_SUITE_P(Colours, Shading, ::testing::Combine(::testing::ValuesIn(shadingCases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ShadingCase, bool>>& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_Reversed" : "_AsGiven");
                         });

TEST(Shading, ColoursOutsideTheChannelRangeAreClamped) {
    std::vector<std::uint16_t> pixels(16 * 16, 0);
    FrameBuffer frame{pixels.data(), 16, 16, 16};
    // The same colour at all three vertices keeps interpolation out of the result. Pixel (3, 3) is
    // well inside the triangle, and 400, -50 and 300 must come out as 255, 0 and 255, not wrap
    // into other channels.
    const Triangle t{vertexAt({0, 0}, {400, -50, 300}), vertexAt({16, 0}, {400, -50, 300}),
                     vertexAt({0, 16}, {400, -50, 300})};
    drawGouraudTriangle(frame, t.a, t.b, t.c);
    EXPECT_EQ(pixels[3 * 16 + 3], expected565(255, 0, 255));
}

// --- clipping -----------------------------------------------------------------

struct ClippingCase {
    std::string name;
    Point corners[3];
    // Keeps a case from passing emptily: two untouched buffers would match as well, so the test
    // also checks whether anything was drawn in the visible part.
    bool drawsInside;
};

std::vector<ClippingCase> clippingCases() {
    // The Entirely cases end on the centres of the first pixels outside, such as x = -0.5 or x =
    // 40.5. In the last case the bounding box reaches (10, 10), but the long edge lies on x + y =
    // -10, so a test of bounds alone isn't enough to reject it.
    return {
        {"PastLeftEdge", {{-15.25f, 5}, {20, 12}, {-8, 28.5f}}, true},
        {"PastTopAndRightEdges", {{30, -10.5f}, {55, 4}, {34, 20}}, true},
        {"PastBottomEdge", {{5, 25}, {35, 45}, {-5, 40}}, true},
        {"PastAllEdges", {{-30, 15}, {20, -40}, {70, 50}}, true},
        {"EntirelyLeft", {{-30, 0}, {-0.5f, 5}, {-20, 25}}, false},
        {"EntirelyRight", {{40.5f, 0}, {70, 5}, {50, 25}}, false},
        {"EntirelyAbove", {{-10, -30}, {50, -20}, {20, -0.5f}}, false},
        {"EntirelyBelow", {{-10, 30.5f}, {50, 31}, {20, 60}}, false},
        {"BoundsOverlapButTriangleMisses", {{-20, -20}, {10, -20}, {-20, 10}}, false},
    };
}

void PrintTo(const ClippingCase& c, std::ostream* out) { *out << c.name; }

class Clipping : public ::testing::TestWithParam<ClippingCase> {};

// Clipping must neither write outside the buffer nor change what is drawn
// inside it: compare with the same triangle drawn whole into a bigger buffer.
TEST_P(Clipping, MatchesTheUnclippedDrawingInsideAndWritesNothingOutside) {
    const int width = 40, height = 30;
    // A whole number of pixels, so each vertex keeps its position relative to the pixel centres
    // and the fill rule decides the same way in both drawings. The corners must stay within 100
    // pixels of the small buffer, or the reference would be clipped too.
    const int shift = 100;
    const ClippingCase& c = GetParam();
    const Colour colours[3] = {{255, 40, 0}, {0, 255, 120}, {60, 0, 255}};

    GuardedFrame guarded(width, height, 12);
    drawGouraudTriangle(guarded.frame, vertexAt(c.corners[0], colours[0]), vertexAt(c.corners[1], colours[1]),
                        vertexAt(c.corners[2], colours[2]));

    const int referenceWidth = width + 2 * shift, referenceHeight = height + 2 * shift;
    // Starts with the canary, like the guarded buffer, so pixels that neither drawing touches
    // compare equal.
    std::vector<std::uint16_t> reference(static_cast<size_t>(referenceWidth * referenceHeight), GuardedFrame::kCanary);
    FrameBuffer referenceFrame{reference.data(), referenceWidth, referenceHeight, referenceWidth};
    auto shifted = [&](int i) {
        return vertexAt({c.corners[i].x + shift, c.corners[i].y + shift}, colours[i]);
    };
    drawGouraudTriangle(referenceFrame, shifted(0), shifted(1), shifted(2));

    int drawnInside = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint16_t expected = reference[static_cast<size_t>((y + shift) * referenceWidth + x + shift)];
            ASSERT_EQ(guarded.at(x, y), expected) << "pixel (" << x << ", " << y << ")";
            drawnInside += expected != GuardedFrame::kCanary ? 1 : 0;
        }
    }
    // A pixel left at the canary in the reference was not drawn, so this compares the outcome with
    // what the case expects.
    EXPECT_EQ(drawnInside > 0, c.drawsInside);
    EXPECT_EQ(guarded.strayWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(Triangles, Clipping, ::testing::ValuesIn(clippingCases()),
                         [](const ::testing::TestParamInfo<ClippingCase>& info) { return info.param.name; });

TEST(Clipping, TriangleFarLargerThanTheBufferFillsItAndNothingElse) {
    GuardedFrame guarded(40, 30, 12);
    // All three vertices are outside the buffer and each buffer pixel is inside the triangle, so
    // no corner or edge is there to limit the fill.
    drawGouraudTriangle(guarded.frame, vertexAt({-3000, -3000}), vertexAt({6000, -20}), vertexAt({-20, 6000}));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(guarded.at(x, y), 0xFFFF) << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(guarded.strayWrites(), 0);
}

// --- clears, colour packing and origin ----------------------------------------

struct ClearCase {
    // The top byte has no effect on the result: 0x00FFFFFF still clears to 0xFFFF. The other
    // channels lose their low bits without rounding, so 0x070307 becomes 0 while 0x080408 becomes
    // one step in each channel, 0x0821.
    std::uint32_t argb;
    std::uint16_t packed;
};

class Clear : public ::testing::TestWithParam<ClearCase> {};

TEST_P(Clear, FillsTheBufferWithTheTopBitsOfEachChannelAndStaysInside) {
    GuardedFrame guarded(9, 7, 3);
    clearFrame(guarded.frame, GetParam().argb);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(guarded.at(x, y), GetParam().packed) << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(guarded.strayWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(Colours, Clear,
                         ::testing::Values(ClearCase{0xFF000000u, 0x0000}, ClearCase{0x00FFFFFFu, 0xFFFF},
                                           ClearCase{0x80FF0000u, 0xF800}, ClearCase{0x0000FF00u, 0x07E0},
                                           ClearCase{0x000000FFu, 0x001F}, ClearCase{0x00123456u, 0x11AA},
                                           ClearCase{0xFF070307u, 0x0000}, ClearCase{0xFF080408u, 0x0821}));

TEST(Packing, ChannelsRoundToTheNearestByteBeforeDroppingBits) {
    // 7.6 rounds to 8 and 3.6 to 4, the smallest bytes that survive the shifts by 3 and 2, so each
    // channel becomes 1. Cutting off the fraction first would give 0, as the next line gets from
    // 7.4 and 3.4.
    EXPECT_EQ(rgb565FromChannels(7.6f, 3.6f, 7.6f), 0x0821);
    EXPECT_EQ(rgb565FromChannels(7.4f, 3.4f, 7.4f), 0x0000);
    // NaN and -1 must both give 0, and 300 must stop at 255, which leaves the green field full.
    EXPECT_EQ(rgb565FromChannels(std::numeric_limits<float>::quiet_NaN(), 300.0f, -1.0f), 0x07E0);
}

TEST(Origin, LowerLeftRowsLandAtTheBottomOfTheBuffer) {
    const int width = 12, height = 10;
    // Two rows tall, starting at the lower-left origin.
    std::vector<Triangle> strip = splitQuad({0, 0, 12, 2}, false);
    for (Triangle& t : strip) {
        // The flip must map y to 10 - y, so the strip from 0 to 2 lands on 8 to 10 and fills rows
        // 8 and 9. Using height - 1 would fill rows 7 and 8 instead. Mirroring also reverses the
        // winding, which must not affect coverage.
        t.a = flipToUpperLeftOrigin(t.a, height);
        t.b = flipToUpperLeftOrigin(t.b, height);
        t.c = flipToUpperLeftOrigin(t.c, height);
    }
    const std::vector<int> counts = writesPerPixel(width, height, strip);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(counts[static_cast<size_t>(y * width + x)], y >= height - 2 ? 1 : 0)
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

}  // namespace
