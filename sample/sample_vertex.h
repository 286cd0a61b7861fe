// The vertex the sample hands to grDrawTriangle: the public Glide 2.x layout,
// declared here because an application brings its own.
#pragma once

#include <cstddef>

struct SampleVertex {
    float x;
    float y;
    float z;
    float r;
    float g;
    float b;
    float ooz;
    float a;
    float oow;
    float textureUnits[3][3];  // sow, tow, oow for each texture unit; unused here
};

static_assert(sizeof(SampleVertex) == 72, "Glide 2.x vertices are 18 floats");
static_assert(offsetof(SampleVertex, oow) == 32, "Glide 2.x vertices are 18 floats");
