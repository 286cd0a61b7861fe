#include "palette_loans.h"

#include "gdi_platform.h"

namespace {

// The presents realizing a palette now, on any thread.
PaletteLoan* loans = nullptr;

bool lentOut(HPALETTE palette)
{
    for (PaletteLoan* loan = loans; loan != nullptr; loan = loan->next) {
        if (loan->palette == palette) {
            return true;
        }
    }
    return false;
}

}  // namespace

void lendPalette(PaletteLoan* loan, HPALETTE palette)
{
    loan->palette = palette;
    loan->givenBack = false;
    loan->next = loans;
    loans = loan;
}

void endPaletteLoan(PaletteLoan* loan)
{
    PaletteLoan** link = &loans;
    while (*link != loan) {
        link = &(*link)->next;
    }
    *link = loan->next;
    if (loan->givenBack && !lentOut(loan->palette)) {
        gdiPlatform.deleteObject(loan->palette);
    }
}

void givePaletteBack(HPALETTE palette)
{
    if (palette == nullptr) {
        return;
    }
    bool lent = false;
    for (PaletteLoan* loan = loans; loan != nullptr; loan = loan->next) {
        if (loan->palette == palette) {
            loan->givenBack = true;
            lent = true;
        }
    }
    if (!lent) {
        gdiPlatform.deleteObject(palette);
    }
}

void selectAndRealizePalette(HDC deviceContext, HPALETTE palette, HPALETTE* previous)
{
    *previous = gdiPlatform.selectPalette(deviceContext, palette, FALSE);
    gdiPlatform.realizePalette(deviceContext);
}
