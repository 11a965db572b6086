#include "GrUtils.h"

#include "Controls.h"

void PaintParentBackground(TControl& control, TCanvas& canvas)
{
    // The canvas holds the parent's colour already: no erase over it.
    control.DrawParentImage(canvas.Handle(), false);
}

void DrawFrame3D(TCanvas& canvas, TRect rect, TColor first, int count, TColor second)
{
    Frame3D(canvas, rect, first, second, count);
}
