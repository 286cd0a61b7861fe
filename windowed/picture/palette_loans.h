#pragma once
// A palette selected into a window's DC while its surface's guard is let go.
// Realizing a palette may send WM_PALETTECHANGED to every top-level window
// and wait for their threads, so it is done with no guard held; meanwhile
// the surface may be given back, on that thread (the game's handler closing
// Glide) or another. GDI must not delete a palette still selected into a
// DC, so a palette given back while lent is deleted by the last present
// that lent it, once that present has selected the DC's own palette back.
// Lent, ended and given back under the surface's guard.

#include <windows.h>

struct PaletteLoan {
    HPALETTE palette;
    bool givenBack;
    PaletteLoan* next;
};

void lendPalette(PaletteLoan* loan, HPALETTE palette);
// Once the palette is out of the DC it was selected into.
void endPaletteLoan(PaletteLoan* loan);
// In place of deleting it: deleted now unless a present has it lent.
void givePaletteBack(HPALETTE palette);

// Selects the palette into the DC in the foreground and realizes it there;
// the palette the DC held before is stored in `previous` before the realize,
// whose palette message may leave this call by an exception.
void selectAndRealizePalette(HDC deviceContext, HPALETTE palette, HPALETTE* previous);
