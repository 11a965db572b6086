#include "GrUtils.h"

#include "UxUtils.h"

void PaintParentBackground(TControl& control, TCanvas& canvas)
{
    PaintParentImage(control, canvas);
}

void DrawFrame3D(TCanvas& canvas, TRect rect, TColor first, int count, TColor second)
{
    Frame3D(canvas, rect, first, second, count);
}
