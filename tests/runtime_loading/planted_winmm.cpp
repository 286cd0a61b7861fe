// A winmm.dll planted beside the game: it grants the 1 ms timer, so a
// module that loaded it by mistake would go on as if nothing were wrong.
extern "C" __declspec(dllexport) unsigned __stdcall timeBeginPeriod(unsigned)
{
    return 0;
}

extern "C" __declspec(dllexport) unsigned __stdcall timeEndPeriod(unsigned)
{
    return 0;
}
