/*
 * Fits a frame into a client area by letting one dimension fill it and scaling the other in
 * integers, then derives the surrounding bands. Nothing is stored; bandsAround expects a rectangle
 * inside the client, such as fitPicture returns.
 */
#include "picture_placement.h"

#include <cstdint>

#include "wide_division.h"

namespace {

// Rounded to the nearest pixel, halves up. Only called with positive values;
// the product may pass 32 bits.
LONG scaled(LONG value, LONG numerator, LONG denominator)
{
    std::uint64_t product =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)) * static_cast<std::uint32_t>(numerator);
    // Half the denominator turns truncation into rounding: 1023 * 480 / 640 is 767.25, computed as
    // (491040 + 320) / 640 = 767.
    auto halfDenominator = static_cast<std::uint32_t>(denominator) / 2;
    return static_cast<LONG>(divideWide(product + halfDenominator, static_cast<std::uint32_t>(denominator)).quotient);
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
    // For 640 x 480 in 1920 x 1080 the products are 921600 and 691200, so height stays 1080 and
    // width becomes 1440, placed at x = 240.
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
    // Top and bottom take the full client width and the sides only the picture's height, so no
    // band overlaps another.
    return PictureBands{{
        {0, 0, clientWidth, picture.y},
        {0, pictureBottom, clientWidth, clientHeight - pictureBottom},
        {0, picture.y, picture.x, picture.height},
        {pictureRight, picture.y, clientWidth - pictureRight, picture.height},
    }};
}
