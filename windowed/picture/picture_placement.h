#pragma once
// Where a frame goes in a client area of another size: the largest rectangle
// of the frame's aspect ratio that fits, centred, and the bands around it.

#include <windows.h>

struct PictureRect {
    LONG x;
    LONG y;
    LONG width;
    LONG height;
};

// Empty (0 x 0 at the client's centre) when the frame or the client is empty.
PictureRect fitPicture(LONG frameWidth, LONG frameHeight, LONG clientWidth, LONG clientHeight);

// The parts of the client area outside the picture, in the order top, bottom,
// left, right; those that are empty have zero width or height.
struct PictureBands {
    PictureRect band[4];
};

PictureBands bandsAround(const PictureRect& picture, LONG clientWidth, LONG clientHeight);
