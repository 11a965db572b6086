/*
 * Paints the hint text in the window's font, word-wrapped, over the existing background.
 */
#include "GtHintWnd.h"

#include "Canvas.h"

void TGtHintWindow::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect text = ClientRect();
    text.left += 2;
    text.top += 2;
    canvas.Font().Assign(Font());
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRect(text, Caption(), DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}
