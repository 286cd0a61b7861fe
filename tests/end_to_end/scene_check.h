// Compares a saved picture with the sample's scene at chosen points.
#pragma once

#include <string>

#include "bmp_picture.h"

struct SceneComparison {
    int compared;
    int mismatched;
    std::string firstMismatches;  // the first few, as "(x, y) ... saw ... wanted ..." lines
};

// Checks every pixel against frame `frame` of a scene of the picture's size,
// all but those within a pixel of the wheel's outline: the white centre, the
// hues across the wheel, which follow its turn, and the background round it.
// A channel may differ by what the 5:6:5 board format loses, and a little.
SceneComparison compareWithScene(const Picture& picture, int frame);

// Pixels of strongly saturated colour; the background and the window's
// defaults have none, any picture of the wheel has thousands.
int saturatedPixels(const Picture& picture);
