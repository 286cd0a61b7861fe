#include "picture_placement.h"

namespace {

// Rounded to the nearest pixel. The products may pass 32 bits; the division
// is done on the x87, as the module has no 64-bit division routine.
LONG scaled(LONG value, LONG numerator, LONG denominator)
{
    double exact = static_cast<double>(value) * numerator / denominator;
    return static_cast<LONG>(exact + 0.5);
}

}  // namespace

PictureRect fitPicture(LONG frameWidth, LONG frameHeight, LONG clientWidth, LONG clientHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0 || clientWidth <= 0 || clientHeight <= 0) {
        return PictureRect{clientWidth > 0 ? clientWidth / 2 : 0, clientHeight > 0 ? clientHeight / 2 : 0, 0, 0};
    }
    LONG width = clientWidth;
    LONG height = clientHeight;
    // Compared as products so that no rounding decides which side touches.
    long long widthLimited = static_cast<long long>(clientWidth) * frameHeight;
    long long heightLimited = static_cast<long long>(clientHeight) * frameWidth;
    if (widthLimited <= heightLimited) {
        height = scaled(clientWidth, frameHeight, frameWidth);
    } else {
        width = scaled(clientHeight, frameWidth, frameHeight);
    }
    return PictureRect{(clientWidth - width) / 2, (clientHeight - height) / 2, width, height};
}

PictureBands bandsAround(const PictureRect& picture, LONG clientWidth, LONG clientHeight)
{
    LONG pictureBottom = picture.y + picture.height;
    LONG pictureRight = picture.x + picture.width;
    return PictureBands{{
        {0, 0, clientWidth, picture.y},
        {0, pictureBottom, clientWidth, clientHeight - pictureBottom},
        {0, picture.y, picture.x, picture.height},
        {pictureRight, picture.y, clientWidth - pictureRight, picture.height},
    }};
}
