/*
 * Places a window over the centre of another by reading both screen rectangles and moving it there
 * without resizing; it does nothing if either rectangle cannot be read.
 */
#include "kvnCentredDialog.h"

void CentreWindowOn(HWND window, HWND parent)
{
    RECT own{}, over{};
    if (!GetWindowRect(window, &own) || !GetWindowRect(parent, &over)) return;
    const int width = own.right - own.left, height = own.bottom - own.top;
    const int left = over.left + (over.right - over.left - width) / 2;
    const int top = over.top + (over.bottom - over.top - height) / 2;
    MoveWindow(window, left, top, width, height, TRUE);
}
