#include "front_buffer_watch.h"

FrontBufferWatch frontBufferWatch;

void startFrontBuffer()
{
    frontBufferWatch = FrontBufferWatch{1, 0, 1, 0, 0};
}

void endFrontBuffer()
{
    frontBufferWatch = FrontBufferWatch{0, 0, 0, 0, 0};
}
