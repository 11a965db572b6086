#pragma once
// Drawing helpers of the effect controls: what lies behind a control, and
// sunken or raised frames.
#include "Canvas.h"
#include "Colors.h"
#include "Geometry.h"

class TControl;

// The parent's background and the windowless controls below Control,
// painted into Canvas at Control's place; nothing without a parent.
void PaintParentBackground(TControl& control, TCanvas& canvas);
// Count nested frames inside Rect, each with its left and top edges in
// First and its right and bottom edges, one pixel inside Rect, in Second.
void DrawFrame3D(TCanvas& canvas, TRect rect, TColor first, int count, TColor second);
